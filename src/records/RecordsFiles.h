#pragma once

#include <QString>

// What the program keeps beside the card file is named after it, so that two card files in one
// folder keep their records apart: ProgInfo_20.K5T has ProgInfo_20.journal.sqlite and the folder
// ProgInfo_20.backups.
namespace k5t {

[[nodiscard]] QString journalFileName(const QString& databaseFileName);
[[nodiscard]] QString backupFolderName(const QString& databaseFileName);

}  // namespace k5t
