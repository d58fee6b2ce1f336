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
