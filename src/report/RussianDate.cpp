#include "RussianDate.h"

#include <array>

namespace k5t {

namespace {

// The genitive forms a date takes after its day number.
const std::array<QString, 12>& monthsAfterDay()
{
    static const std::array<QString, 12> months{
        QStringLiteral("января"),  QStringLiteral("февраля"), QStringLiteral("марта"),
        QStringLiteral("апреля"),  QStringLiteral("мая"),     QStringLiteral("июня"),
        QStringLiteral("июля"),    QStringLiteral("августа"), QStringLiteral("сентября"),
        QStringLiteral("октября"), QStringLiteral("ноября"),  QStringLiteral("декабря"),
    };
    return months;
}

}  // namespace

QString russianDateText(const QDate& date)
{
    if (!date.isValid())
        return {};
    return QStringLiteral("%1 %2 %3 г.")
        .arg(date.day())
        .arg(monthsAfterDay()[static_cast<std::size_t>(date.month() - 1)])
        .arg(date.year());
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
