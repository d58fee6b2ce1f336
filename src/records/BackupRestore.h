#pragma once

#include <QString>

namespace k5t {

class DatabaseBackups;

struct RestoreOutcome {
    bool restored = false;
    QString problem;       // why not, in Russian
    QString safetyBackup;  // the backup that holds the card file as it was before the restore
};

// Puts the backup of plain name `name` (one of backups.list(), nothing else) in place of the card
// file, after backing the current file up. A backup that is not a whole card file is refused, and
// so is a restore whose safety copy cannot be made: the current file is never lost.
[[nodiscard]] RestoreOutcome restoreBackup(DatabaseBackups& backups, const QString& name);

}  // namespace k5t
