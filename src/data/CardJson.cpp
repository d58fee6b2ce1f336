#include "CardJson.h"

#include "CardFields.h"
#include "DayDate.h"

namespace k5t {

QJsonValue dayDateToJson(double days)
{
    const QDateTime dateTime = dateTimeFromDays(days);
    if (!dateTime.isValid())
        return QJsonValue::Null;
    return dateTime.toString(Qt::ISODate);
}

QJsonObject cardToJson(const Card& card)
{
    QJsonObject object;
    for (const CardField& field : cardFields())
        object[QString::fromLatin1(field.name)] = fieldJson(field, card);
    return object;
}

}  // namespace k5t
