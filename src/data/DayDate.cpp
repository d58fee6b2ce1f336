#include "DayDate.h"

#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>

#include <cmath>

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

QDateTime dateTimeFromDays(double days)
{
    if (!std::isfinite(days) || days == 0 || std::fabs(days) > 3.0e6)
        return {};
    const double whole = std::trunc(days);
    qint64 ms = std::llround(std::fabs(days - whole) * kMsPerDay);
    qint64 dayOffset = static_cast<qint64>(whole);
    if (ms >= kMsPerDay) {  // rounding reached the next midnight
        ms -= kMsPerDay;
        dayOffset += days >= 0 ? 1 : -1;
    }
    const QDate date = epochDate().addDays(dayOffset);
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)));
}

QString dateTimeText(const QDateTime& localDateTime)
{
    if (!localDateTime.isValid())
        return {};
    const DateTimeFormats& formats = systemFormats();
    return formats.locale.toString(localDateTime.date(), formats.date) + QLatin1Char(' ')
           + formats.locale.toString(localDateTime.time(), formats.time);
}

QString timeText(const QTime& time)
{
    const DateTimeFormats& formats = systemFormats();
    return formats.locale.toString(time, formats.time);
}

QString dayDateText(double days)
{
    return dateTimeText(dateTimeFromDays(days));
}

}  // namespace k5t
