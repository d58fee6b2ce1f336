#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <optional>

// Dates are stored as days since 1899-12-30 00:00 local time, the fraction being the time of day;
// 0 means "never".
namespace k5t {

[[nodiscard]] double daysFromDateTime(const QDateTime& localDateTime);
[[nodiscard]] QDateTime dateTimeFromDays(double days);  // invalid for 0 or a non-finite value

// A stored date as it is: the wall clock it was written at, in no time zone. What only shows or
// writes a date uses this: a local QDateTime asks the system's zone for every date, and is
// invalid for a time that the zone skips when its clocks go forward.
struct WallClock {
    QDate date;
    QTime time;
};
// None for 0 or a non-finite value.
[[nodiscard]] std::optional<WallClock> wallClockFromDays(double days);

// How dates and times are written. The interface is Russian throughout, so the system's short date
// and long time formats are used only when the system's language is Russian; any other system
// gets the Russian ones, 31.12.2024 23:59:05, rather than a month name in another language.
struct DateTimeFormats {
    QLocale locale;
    QString date;
    QString time;
};
[[nodiscard]] DateTimeFormats dateTimeFormatsFor(const QLocale& system);

// Date and time in the formats above, for the system the program runs on; empty for an invalid
// date.
[[nodiscard]] QString dateTimeText(const QDateTime& localDateTime);
[[nodiscard]] QString dayDateText(double days);
// A time of day in the time format above.
[[nodiscard]] QString timeText(const QTime& time);

}  // namespace k5t
