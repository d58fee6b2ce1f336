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

// Step 2: checks of running devices made from the control window or `k5t-cli control --record`.
// A check keeps only changes of the loops and of the SIM, every outputs command with the moment a
// state answer confirmed it (NULL: never), every key seen with the subscriber it is bound to on
// the card (0: bound to none), and each error or time-out text with its count. Moments are
// milliseconds since the epoch, UTC.
MigrationStep controlSessions()
{
    return {
        "checks of running devices (control sessions) for the commissioning report",
        {QStringLiteral("CREATE TABLE control_sessions ("
                        " id INTEGER PRIMARY KEY,"
                        " started_utc TEXT NOT NULL,"
                        " started_ms INTEGER NOT NULL,"
                        " ended_ms INTEGER NOT NULL,"
                        " row INTEGER NOT NULL,"
                        " card_number TEXT NOT NULL,"
                        " device_code INTEGER NOT NULL,"
                        " object_name TEXT NOT NULL,"
                        " answers INTEGER NOT NULL)"),
         QStringLiteral("CREATE INDEX control_sessions_by_code ON control_sessions "
                        "(device_code, id)"),
         QStringLiteral("CREATE TABLE control_loop_changes ("
                        " session_id INTEGER NOT NULL REFERENCES control_sessions (id),"
                        " at_ms INTEGER NOT NULL,"
                        " loop1_ohms INTEGER NOT NULL,"
                        " loop2_ohms INTEGER NOT NULL)"),
         QStringLiteral("CREATE TABLE control_sim_changes ("
                        " session_id INTEGER NOT NULL REFERENCES control_sessions (id),"
                        " at_ms INTEGER NOT NULL,"
                        " sim INTEGER NOT NULL CHECK (sim IN (1, 2)))"),
         QStringLiteral("CREATE TABLE control_output_commands ("
                        " session_id INTEGER NOT NULL REFERENCES control_sessions (id),"
                        " at_ms INTEGER NOT NULL,"
                        " outputs INTEGER NOT NULL,"
                        " bits INTEGER NOT NULL,"
                        " confirmed_ms INTEGER)"),
         QStringLiteral("CREATE TABLE control_keys_seen ("
                        " session_id INTEGER NOT NULL REFERENCES control_sessions (id),"
                        " at_ms INTEGER NOT NULL,"
                        " code TEXT NOT NULL,"
                        " subscriber INTEGER NOT NULL)"),
         QStringLiteral("CREATE TABLE control_link_problems ("
                        " session_id INTEGER NOT NULL REFERENCES control_sessions (id),"
                        " text TEXT NOT NULL,"
                        " timeout INTEGER NOT NULL,"
                        " count INTEGER NOT NULL)"),
         QStringLiteral("CREATE INDEX control_loop_changes_by_session ON control_loop_changes "
                        "(session_id)"),
         QStringLiteral("CREATE INDEX control_sim_changes_by_session ON control_sim_changes "
                        "(session_id)"),
         QStringLiteral(
             "CREATE INDEX control_output_commands_by_session ON control_output_commands "
             "(session_id)"),
         QStringLiteral("CREATE INDEX control_keys_seen_by_session ON control_keys_seen "
                        "(session_id)"),
         QStringLiteral("CREATE INDEX control_link_problems_by_session ON control_link_problems "
                        "(session_id)")}};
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

// Step 4: what a check's report states beyond the check itself, fixed when the check ended: the
// card as it stood then, and the device's latest read-back compared with it (null when the journal
// held none). A report made later reads these instead of today's card and journal.
MigrationStep checkFacts()
{
    return {"the facts of each check, fixed when it ended",
            {QStringLiteral("CREATE TABLE control_session_facts ("
                            " session_id INTEGER PRIMARY KEY REFERENCES control_sessions (id),"
                            " card BLOB NOT NULL CHECK (length(card) = 932),"
                            " read_back_ms INTEGER,"
                            " read_back_differences INTEGER,"
                            " read_back_version TEXT)")}};
}

// Step 5: what the installer said of an output held on for him, or of SIM 2 held until the console
// got a message: NULL none asked, 1 it works, 0 it does not, 2 the device's confirmation taken
// alone (an unattended check). A device confirming a switch proves only that it switched.
MigrationStep installerAnswers()
{
    return {"the installer's answer for each output held on during a check",
            {QStringLiteral(
                "ALTER TABLE control_output_commands ADD COLUMN installer_answer INTEGER")}};
}

}  // namespace

const std::vector<MigrationStep>& migrationSteps()
{
    // Append new steps at the end; see the header.
    static const std::vector<MigrationStep> steps{
        deviceJobJournal(), controlSessions(), cardRevisions(), checkFacts(), installerAnswers(),
    };
    return steps;
}

int latestSchemaVersion()
{
    return static_cast<int>(migrationSteps().size());
}

}  // namespace k5t
