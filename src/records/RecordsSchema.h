#pragma once

#include <QStringList>

#include <vector>

// The layout of the records file, as an ordered list of steps. The file's `PRAGMA user_version`
// says how many steps it has had: a new file has had none, and opening it runs the steps it lacks,
// in order, in one transaction.
//
// To add tables or columns: append ONE step at the end of the list in RecordsSchema.cpp (never
// edit, reorder or remove a step that has been released: files out there have had it). A step is a
// list of SQL statements; it must not depend on data that only a later step creates. A file whose
// user_version is above the number of steps was written by a newer program and is left untouched.
namespace k5t {

struct MigrationStep {
    const char* purpose;     // for the maintainer reading the list
    QStringList statements;  // run in order inside the migration's transaction
};

[[nodiscard]] const std::vector<MigrationStep>& migrationSteps();

// The schema version of a file that has had every step.
[[nodiscard]] int latestSchemaVersion();

}  // namespace k5t
