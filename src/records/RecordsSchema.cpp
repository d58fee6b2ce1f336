#include "RecordsSchema.h"

namespace k5t {

namespace {

// Step 1: the journal of device work. One row per programming or read-back, whatever its outcome.
// `image` holds the device image as it was written or received (301, 342 or 387 bytes), NULL when
// there was none; `image_id` is its CRC as four hex digits, '' when unknown.
MigrationStep deviceJobJournal()
{
    return {"journal of programming and read-back jobs",
            {QStringLiteral("CREATE TABLE device_jobs ("
                            " id INTEGER PRIMARY KEY,"
                            " time_utc TEXT NOT NULL,"
                            " time_local TEXT NOT NULL,"
                            " operation TEXT NOT NULL CHECK (operation IN ('program', 'read')),"
                            " row INTEGER,"
                            " card_number TEXT NOT NULL,"
                            " device_code INTEGER,"
                            " object_name TEXT NOT NULL,"
                            " outcome TEXT NOT NULL CHECK (outcome IN ('ok', 'failed', 'stopped')),"
                            " reason TEXT NOT NULL,"
                            " image BLOB,"
                            " image_id TEXT NOT NULL,"
                            " firmware_version TEXT NOT NULL,"
                            " cable TEXT NOT NULL)"),
             QStringLiteral("CREATE INDEX device_jobs_by_code ON device_jobs (device_code, id)"),
             QStringLiteral("CREATE INDEX device_jobs_by_row ON device_jobs (row, id)")}};
}

}  // namespace

const std::vector<MigrationStep>& migrationSteps()
{
    // Append new steps at the end; see the header.
    static const std::vector<MigrationStep> steps{
        deviceJobJournal(),
    };
    return steps;
}

int latestSchemaVersion()
{
    return static_cast<int>(migrationSteps().size());
}

}  // namespace k5t
