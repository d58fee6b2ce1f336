#include "BackupRetention.h"

#include <set>

namespace k5t {

std::vector<bool> backupsToKeep(const std::vector<QDateTime>& timesNewestFirst,
                                const QDateTime& now)
{
    std::vector<bool> keep(timesNewestFirst.size(), false);
    const QDate today = now.toLocalTime().date();
    std::set<QDate> daysWithOneKept;
    for (std::size_t i = 0; i < timesNewestFirst.size(); ++i) {
        const QDate day = timesNewestFirst[i].toLocalTime().date();
        const qint64 age = day.daysTo(today);
        const bool recentDay = age >= 0 && age < kBackupDaysKept;
        // The first one met of a day is its newest, since the list runs newest first.
        const bool newestOfItsDay = recentDay && daysWithOneKept.insert(day).second;
        keep[i] = i < std::size_t{kBackupsKeptNewest} || newestOfItsDay;
    }
    return keep;
}

}  // namespace k5t
