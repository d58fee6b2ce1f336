#include "CardJson.h"

#include "DayDate.h"
#include "KeyCode.h"
#include "Text1251.h"

#include <QJsonArray>

namespace k5t {

namespace {

template <typename T, std::size_t N>
QJsonArray numbers(const std::array<T, N>& values)
{
    QJsonArray array;
    for (const T value : values)
        array.append(static_cast<qint64>(value));
    return array;
}

QJsonObject keyToJson(const KeyEntry& entry)
{
    return QJsonObject{
        {QStringLiteral("state"), entry.state},
        {QStringLiteral("subscriber"), entry.subscriber},
        {QStringLiteral("code"), keyCodeTypedText(entry.code)},
        {QStringLiteral("entered"), dayDateToJson(entry.entered)},
    };
}

QJsonArray keysToJson(const Card& card)
{
    QJsonArray keys;
    for (const KeyEntry& entry : card.keys)
        keys.append(keyToJson(entry));
    return keys;
}

}  // namespace

QJsonValue dayDateToJson(double days)
{
    const QDateTime dateTime = dateTimeFromDays(days);
    if (!dateTime.isValid())
        return QJsonValue::Null;
    return dateTime.toString(Qt::ISODate);
}

QJsonObject cardToJson(const Card& c)
{
    QJsonObject o;
    o[QStringLiteral("imageHeader")] = numbers(c.imageHeader);
    o[QStringLiteral("deviceCode")] = static_cast<qint64>(c.deviceCode);
    o[QStringLiteral("simPin1")] = fieldText(c.simPin1);
    o[QStringLiteral("simPin2")] = fieldText(c.simPin2);
    o[QStringLiteral("serverAddress1")] = fieldText(c.serverAddress1);
    o[QStringLiteral("serverAddress2")] = fieldText(c.serverAddress2);
    o[QStringLiteral("serverPort1")] = fieldText(c.serverPort1);
    o[QStringLiteral("serverPort2")] = fieldText(c.serverPort2);
    o[QStringLiteral("apn1")] = fieldText(c.apn1);
    o[QStringLiteral("apn2")] = fieldText(c.apn2);
    o[QStringLiteral("apnLogin1")] = fieldText(c.apnLogin1);
    o[QStringLiteral("apnLogin2")] = fieldText(c.apnLogin2);
    o[QStringLiteral("apnPassword1")] = fieldText(c.apnPassword1);
    o[QStringLiteral("apnPassword2")] = fieldText(c.apnPassword2);
    o[QStringLiteral("loopType")] = numbers(c.loopType);
    o[QStringLiteral("loopPartition")] = numbers(c.loopPartition);
    o[QStringLiteral("outputProfile")] = numbers(c.outputProfile);
    o[QStringLiteral("entryDelay")] = c.entryDelay;
    o[QStringLiteral("optionFlags")] = static_cast<qint64>(c.optionFlags);
    o[QStringLiteral("smsFlags")] = c.smsFlags;
    o[QStringLiteral("smsNumber1")] = fieldText(c.smsNumber1);
    o[QStringLiteral("smsNumber2")] = fieldText(c.smsNumber2);
    o[QStringLiteral("smsObjectName")] = fieldText(c.smsObjectName);
    o[QStringLiteral("updateServerAddress")] = fieldText(c.updateServerAddress);
    o[QStringLiteral("paramsServerPort")] = fieldText(c.paramsServerPort);
    o[QStringLiteral("updateServerPort")] = fieldText(c.updateServerPort);
    o[QStringLiteral("reserveAddress1")] = fieldText(c.reserveAddress1);
    o[QStringLiteral("reservePort1")] = fieldText(c.reservePort1);
    o[QStringLiteral("reserveAddress2")] = fieldText(c.reserveAddress2);
    o[QStringLiteral("reservePort2")] = fieldText(c.reservePort2);
    o[QStringLiteral("reserveFlags")] = c.reserveFlags;
    o[QStringLiteral("legacySlotIndex")] = static_cast<qint64>(c.legacySlotIndex);
    o[QStringLiteral("cardNumber")] = fieldText(c.cardNumber);
    o[QStringLiteral("objectName")] = fieldText(c.objectName);
    o[QStringLiteral("objectAddress")] = fieldText(c.objectAddress);
    o[QStringLiteral("remark")] = fieldText(c.remark);
    o[QStringLiteral("simPuk1")] = fieldText(c.simPuk1);
    o[QStringLiteral("simPhone1")] = fieldText(c.simPhone1);
    o[QStringLiteral("simId1")] = fieldText(c.simId1);
    o[QStringLiteral("changedAt")] = dayDateToJson(c.changedAt);
    o[QStringLiteral("programmedAt")] = dayDateToJson(c.programmedAt);
    o[QStringLiteral("progId")] = c.progId;
    o[QStringLiteral("prevProgId")] = c.prevProgId;
    o[QStringLiteral("simPuk2")] = fieldText(c.simPuk2);
    o[QStringLiteral("simPhone2")] = fieldText(c.simPhone2);
    o[QStringLiteral("simId2")] = fieldText(c.simId2);
    o[QStringLiteral("firmwareVersion")] = c.firmwareVersion;
    o[QStringLiteral("keys")] = keysToJson(c);
    return o;
}

}  // namespace k5t
