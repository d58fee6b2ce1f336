#pragma once

#include <QDateTime>
#include <QString>

// Dates are stored as days since 1899-12-30 00:00 local time, the fraction being the time of day;
// 0 means "never".
namespace k5t {

[[nodiscard]] double daysFromDateTime(const QDateTime& localDateTime);
[[nodiscard]] QDateTime dateTimeFromDays(double days);  // invalid for 0 or a non-finite value

// Date and time in the system's short date and long time formats; empty for an invalid date.
[[nodiscard]] QString dateTimeText(const QDateTime& localDateTime);
[[nodiscard]] QString dayDateText(double days);
// A time of day in the system's long time format.
[[nodiscard]] QString timeText(const QTime& time);

}  // namespace k5t
