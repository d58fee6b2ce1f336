#include "ReadBackJson.h"

#include "data/Card.h"
#include "data/CardJson.h"
#include "data/DeviceImage.h"

#include <QDateTime>
#include <QJsonArray>

#include <algorithm>

namespace k5t::cli {

namespace {

// The image is a copy of the card's leading bytes up to here; the rest is card number, stamp,
// key codes, two random bytes and the CRC.
constexpr std::size_t kCardBytesInImage = 347;
constexpr std::size_t kCrcOffset = 385;

// Fields of a card that the device never stores.
const QStringList kFieldsNotInImage{
    QStringLiteral("legacySlotIndex"), QStringLiteral("objectName"),
    QStringLiteral("objectAddress"),   QStringLiteral("remark"),
    QStringLiteral("simPuk1"),         QStringLiteral("simPhone1"),
    QStringLiteral("simId1"),          QStringLiteral("changedAt"),
    QStringLiteral("programmedAt"),    QStringLiteral("prevProgId"),
    QStringLiteral("simPuk2"),         QStringLiteral("simPhone2"),
    QStringLiteral("simId2"),          QStringLiteral("keys"),
};

Card cardOfRecord(const ReadBackRecord& record, int generation)
{
    Card card;
    std::copy_n(record.begin(), kCardBytesInImage, cardBytes(card).begin());
    std::copy_n(record.begin() + ImageOffset::CardNumber, ImageOffset::CardNumberWidth,
                card.cardNumber.begin());
    card.progId = static_cast<std::uint16_t>(record[kCrcOffset] | (record[kCrcOffset + 1] << 8));
    card.firmwareVersion = static_cast<std::uint8_t>(generation);
    return card;
}

QJsonValue stampToJson(const ReadBackRecord& record)
{
    const std::size_t at = ImageOffset::Stamp;
    const QDate date(2000 + record[at + 2], record[at + 1], record[at]);
    const QTime time(record[at + 3], record[at + 4], record[at + 5]);
    if (!date.isValid() || !time.isValid())
        return QJsonValue::Null;
    return QDateTime(date, time).toString(Qt::ISODate);
}

QJsonArray keyCodesToJson(const ReadBackRecord& record)
{
    Card card;
    for (std::size_t k = 0; k < kKeysPerCard; ++k)
        std::copy_n(record.begin() + ImageOffset::KeyCodesV2 + 6 * k, 6, card.keys[k].code.begin());
    QJsonArray codes;
    for (const QJsonValue key : cardToJson(card).value(QStringLiteral("keys")).toArray())
        codes.append(key.toObject().value(QStringLiteral("code")));
    return codes;
}

}  // namespace

QJsonObject readBackToJson(const ReadBackRecord& record, int generation)
{
    QJsonObject json = cardToJson(cardOfRecord(record, generation));
    for (const QString& field : kFieldsNotInImage)
        json.remove(field);
    json[QStringLiteral("programmedStamp")] = stampToJson(record);
    json[QStringLiteral("keyCodes")] = keyCodesToJson(record);
    return json;
}

QStringList readBackLines(const QJsonObject& configuration)
{
    QStringList lines;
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
