#include "DayDate.h"

#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>

#include <cmath>
#include <optional>

namespace k5t {

namespace {

constexpr qint64 kMsPerDay = 24LL * 60 * 60 * 1000;

QDate epochDate()
{
    return QDate(1899, 12, 30);
}

const DateTimeFormats& systemFormats()
{
    static const DateTimeFormats formats = dateTimeFormatsFor(QLocale::system());
    return formats;
}

QString wallClockText(const QDate& date, const QTime& time)
{
    const DateTimeFormats& formats = systemFormats();
    return formats.locale.toString(date, formats.date) + QLatin1Char(' ')
           + formats.locale.toString(time, formats.time);
}

}  // namespace

// The formats are looked up once: the card list and the command line format thousands of dates.
// The time zone part Qt appends to the long time format is dropped, as a card's dates are plain
// local time.
DateTimeFormats dateTimeFormatsFor(const QLocale& system)
{
    if (system.language() != QLocale::Russian)
        return {QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("dd.MM.yyyy"),
                QStringLiteral("HH:mm:ss")};
    return {system, system.dateFormat(QLocale::ShortFormat),
            system.timeFormat(QLocale::LongFormat)
                .remove(QRegularExpression(QStringLiteral("\\s*\\bt+\\b")))
                .trimmed()};
}

double daysFromDateTime(const QDateTime& localDateTime)
{
    if (!localDateTime.isValid())
        return 0;
    const QDateTime local = localDateTime.toLocalTime();
    const auto wholeDays = static_cast<double>(epochDate().daysTo(local.date()));
    const auto dayFraction = static_cast<double>(local.time().msecsSinceStartOfDay()) / kMsPerDay;
    // Before the epoch the fraction still counts forward from midnight, as desktop dates do.
    return wholeDays >= 0 ? wholeDays + dayFraction : wholeDays - dayFraction;
}

std::optional<WallClock> wallClockFromDays(double days)
{
    if (!std::isfinite(days) || days == 0 || std::fabs(days) > 3.0e6)
        return std::nullopt;
    const double whole = std::trunc(days);
    qint64 ms = std::llround(std::fabs(days - whole) * kMsPerDay);
    qint64 dayOffset = static_cast<qint64>(whole);
    if (ms >= kMsPerDay) {  // rounding reached the next midnight
        ms -= kMsPerDay;
        dayOffset += days >= 0 ? 1 : -1;
    }
    return WallClock{epochDate().addDays(dayOffset),
                     QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms))};
}

QDateTime dateTimeFromDays(double days)
{
    const std::optional<WallClock> stored = wallClockFromDays(days);
    return stored ? QDateTime(stored->date, stored->time) : QDateTime();
}

QString dateTimeText(const QDateTime& localDateTime)
{
    if (!localDateTime.isValid())
        return {};
    return wallClockText(localDateTime.date(), localDateTime.time());
}

// Written from the wall clock: the card list draws thousands of these.
QString dayDateText(double days)
{
    const std::optional<WallClock> stored = wallClockFromDays(days);
    return stored ? wallClockText(stored->date, stored->time) : QString();
}

QString timeText(const QTime& time)
{
    const DateTimeFormats& formats = systemFormats();
    return formats.locale.toString(time, formats.time);
}

}  // namespace k5t
