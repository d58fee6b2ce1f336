/*
 * Turns a card into JSON by walking the field table, which alone decides the keys.
 */
#include "CardJson.h"

#include "CardFields.h"
#include "DayDate.h"

namespace k5t {

QJsonValue dayDateToJson(double days)
{
    const std::optional<WallClock> stored = wallClockFromDays(days);
    if (!stored)
        return QJsonValue::Null;
    // For example, 45000.5 days gives "2023-03-15T12:00:00", without a zone suffix.
    return stored->date.toString(Qt::ISODate) + QLatin1Char('T')
           + stored->time.toString(Qt::ISODate);
}

QJsonObject cardToJson(const Card& card)
{
    QJsonObject object;
    // QJsonObject sorts by key, so the table's order is not kept.
    for (const CardField& field : cardFields())
        object[QString::fromLatin1(field.name)] = fieldJson(field, card);
    return object;
}

}  // namespace k5t
