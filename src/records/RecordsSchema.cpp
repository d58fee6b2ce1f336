#include "RecordsSchema.h"

#include "JournalTables.h"

namespace k5t {

namespace {

// Step 1: the journal of device work. One row per programming or read-back, whatever its outcome
// (JournalTables.cpp).
MigrationStep deviceJobJournal()
{
    return {"journal of programming and read-back jobs", deviceJobTables(RecordsHome::File)};
}

// Step 2: checks of running devices made from the control window or `k5t-cli control --record`
// (JournalTables.cpp).
MigrationStep controlSessions()
{
    return {"checks of running devices (control sessions) for the commissioning report",
            controlSessionTables(RecordsHome::File)};
}

// Step 3: every saved version of every card, numbered per slot from 1. `card` is the 932 bytes as
// saved; `saved_by` is the login of whoever saved it, '' for a version found in the card file that
// no revision had recorded (saved by an older program); `saved_utc` is '' when unknown.
MigrationStep cardRevisions()
{
    return {"every saved version of every card",
            {QStringLiteral("CREATE TABLE card_revisions ("
                            " slot INTEGER NOT NULL CHECK (slot BETWEEN 0 AND 8999),"
                            " revision INTEGER NOT NULL CHECK (revision >= 1),"
                            " saved_utc TEXT NOT NULL,"
                            " saved_by TEXT NOT NULL,"
                            " card BLOB NOT NULL CHECK (length(card) = 932),"
                            " PRIMARY KEY (slot, revision))")}};
}

// Step 4: what a check's report states beyond the check itself, fixed when the check ended
// (JournalTables.cpp).
MigrationStep checkFacts()
{
    return {"the facts of each check, fixed when it ended", checkFactTables(RecordsHome::File)};
}

}  // namespace

const std::vector<MigrationStep>& migrationSteps()
{
    // Append new steps at the end; see the header.
    static const std::vector<MigrationStep> steps{
        deviceJobJournal(),
        controlSessions(),
        cardRevisions(),
        checkFacts(),
    };
    return steps;
}

int latestSchemaVersion()
{
    return static_cast<int>(migrationSteps().size());
}

}  // namespace k5t
