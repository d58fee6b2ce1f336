/*
 * Presents a record read from the device as JSON and as text lines. The record is first put into a
 * Card, so that cardToJson() gives its fields the same form as a stored card's; the stamp and key
 * codes are added after that, and the lines are made from the finished object.
 */
#include "ReadBackJson.h"

#include "data/Card.h"
#include "data/CardFields.h"
#include "data/CardJson.h"
#include "data/ReadBackFields.h"

#include <QDateTime>
#include <QJsonArray>

#include <algorithm>

namespace k5t::cli {

namespace {

Card cardOfRecord(const ReadBackRecord& record, int generation)
{
    Card card = readBackCardFields(record);
    const auto number = readBackCardNumber(record);
    std::copy(number.begin(), number.end(), card.cardNumber.begin());
    card.progId = readBackCrc(record);
    card.firmwareVersion = static_cast<std::uint8_t>(generation);
    return card;
}

QJsonValue stampToJson(const ReadBackRecord& record)
{
    const ReadBackStamp stamp = readBackStamp(record);
    // Years 24, month 3, day 5 give 2024-03-05. A stamp that is no real date or time, such as
    // month 0, becomes null.
    const QDate date(2000 + stamp.yearsSince2000, stamp.month, stamp.day);
    const QTime time(stamp.hour, stamp.minute, stamp.second);
    if (!date.isValid() || !time.isValid())
        return QJsonValue::Null;
    return QDateTime(date, time).toString(Qt::ISODate);
}

// The codes pass through an otherwise default Card, so that cardToJson() alone decides how a code
// is written; only the code of each key is kept.
QJsonArray keyCodesToJson(const ReadBackRecord& record)
{
    Card card;
    const auto codes = readBackKeyCodes(record);
    for (std::size_t k = 0; k < kKeysPerCard; ++k)
        card.keys[k].code = codes[k];
    QJsonArray json;
    for (const QJsonValue key : cardToJson(card).value(QStringLiteral("keys")).toArray())
        json.append(key.toObject().value(QStringLiteral("code")));
    return json;
}

}  // namespace

QJsonObject readBackToJson(const ReadBackRecord& record, int generation)
{
    QJsonObject json = cardToJson(cardOfRecord(record, generation));
    // cardToJson() also writes fields that the image does not hold; left in, their default values
    // would look like data read from the device.
    for (const CardField& field : cardFields()) {
        if (!field.inImage)
            json.remove(QLatin1String(field.name));
    }
    json[QStringLiteral("programmedStamp")] = stampToJson(record);
    json[QStringLiteral("keyCodes")] = keyCodesToJson(record);
    return json;
}

QStringList readBackLines(const QJsonObject& configuration)
{
    QStringList lines;
    // QJsonObject runs in key order, so the lines come sorted by name. An array is joined on one
    // line: the items 1 and 2 give "1, 2".
    for (auto field = configuration.begin(); field != configuration.end(); ++field) {
        QString value;
        if (field->isArray()) {
            QStringList items;
            for (const QJsonValue item : field->toArray())
                items.append(item.isString() ? item.toString() : item.toVariant().toString());
            value = items.join(QStringLiteral(", "));
        } else {
            value = field->toVariant().toString();
        }
        lines.append(field.key() + QStringLiteral(": ") + value);
    }
    return lines;
}

}  // namespace k5t::cli
