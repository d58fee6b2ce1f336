#pragma once

#include <QDateTime>
#include <QString>

// Dates as a Russian paper writes them, whatever the system's language: "15 декабря 2026 г.".
namespace k5t {

[[nodiscard]] QString russianDateText(const QDate& date);
// "15 декабря 2026 г., 06:20"
[[nodiscard]] QString russianDateTimeText(const QDateTime& dateTime);
[[nodiscard]] QString russianDateTimeText(const QDate& date, const QTime& time);
// "06:20:15"
[[nodiscard]] QString russianTimeText(const QTime& time);
// "14 мин 47 с", "2 ч 05 мин", "35 с"
[[nodiscard]] QString russianDurationText(qint64 ms);

}  // namespace k5t
