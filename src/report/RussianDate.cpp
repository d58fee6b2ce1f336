#include "RussianDate.h"

#include <QLocale>

#include <algorithm>

namespace k5t {

QString russianDateText(const QDate& date)
{
    if (!date.isValid())
        return {};
    // A month after its day number takes the genitive, which Russian's month names in a date
    // format are: "18 декабря 2026 г.". Qt's own locale data has them, with or without ICU.
    return QLocale(QLocale::Russian).toString(date, QStringLiteral("d MMMM yyyy 'г.'"));
}

QString russianDateTimeText(const QDateTime& dateTime)
{
    if (!dateTime.isValid())
        return {};
    return russianDateTimeText(dateTime.date(), dateTime.time());
}

QString russianDateTimeText(const QDate& date, const QTime& time)
{
    return russianDateText(date) + QStringLiteral(", ") + time.toString(QStringLiteral("HH:mm"));
}

QString russianTimeText(const QTime& time)
{
    return time.toString(QStringLiteral("HH:mm:ss"));
}

QString russianDurationText(qint64 ms)
{
    const qint64 seconds = std::max<qint64>(0, ms / 1000);
    const qint64 hours = seconds / 3600;
    const qint64 minutes = seconds / 60 % 60;
    if (hours > 0)
        return QStringLiteral("%1 ч %2 мин").arg(hours).arg(minutes, 2, 10, QLatin1Char('0'));
    if (minutes > 0)
        return QStringLiteral("%1 мин %2 с").arg(minutes).arg(seconds % 60);
    return QStringLiteral("%1 с").arg(seconds);
}

}  // namespace k5t
