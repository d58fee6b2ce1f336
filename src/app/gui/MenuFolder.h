#pragma once

#include <QString>

#include <optional>

namespace k5t {

// A program started from the desktop menu runs in the home folder, where a database file would
// sit among the user's own files and go unnoticed in a backup. It works in a folder of its own
// there instead, so the database is in one known place; started from a shell it stays in the
// working directory, as installers' scripts expect.
inline constexpr const char* kMenuFolderName = "K5T";

// Makes `home`/K5T the working directory, creating it for the owner alone (the database holds SIM
// PIN and PUK codes); an existing folder is used as it is. The reason when that fails.
[[nodiscard]] std::optional<QString> enterMenuFolder(const QString& home);

}  // namespace k5t
