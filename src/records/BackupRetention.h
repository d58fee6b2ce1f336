#pragma once

#include <QDateTime>

#include <vector>

// Which backups stay: the newest 50, and besides those the newest of each of the last 30 days
// (local calendar days, today included).
namespace k5t {

inline constexpr int kBackupsKeptNewest = 50;
inline constexpr int kBackupDaysKept = 30;

// `timesNewestFirst` are the backups' moments, newest first; the answer says for each whether it
// stays, at the local moment `now`.
[[nodiscard]] std::vector<bool> backupsToKeep(const std::vector<QDateTime>& timesNewestFirst,
                                              const QDateTime& now);

}  // namespace k5t
