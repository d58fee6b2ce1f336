/*
 * Turns journal entries into a JSON array for scripts, one object for each entry in the order
 * given; no entries give an empty array.
 */
#include "HistoryJson.h"

#include <QJsonObject>

namespace k5t::cli {

namespace {

// Null keeps a missing number apart from a real 0, which a script could not tell from the value
// alone.
QJsonValue optionalNumber(bool present, qint64 value)
{
    return present ? QJsonValue(value) : QJsonValue(QJsonValue::Null);
}

// A row of 0 or less becomes null. For the device code, value_or(0) only gives the argument a
// value when the code is absent; optionalNumber() then drops that 0 and writes null.
QJsonObject entryToJson(const JournalEntry& entry)
{
    QJsonObject object{
        {QStringLiteral("id"), entry.id},
        {QStringLiteral("time"), entry.timeUtc.toString(Qt::ISODateWithMs)},
        {QStringLiteral("localTime"), entry.localTimeText},
        {QStringLiteral("operation"), operationKeyword(entry.operation)},
        {QStringLiteral("row"), optionalNumber(entry.row > 0, entry.row)},
        {QStringLiteral("cardNumber"), entry.cardNumber},
        {QStringLiteral("deviceCode"),
         optionalNumber(entry.deviceCode.has_value(), entry.deviceCode.value_or(0))},
        {QStringLiteral("objectName"), entry.objectName},
        {QStringLiteral("outcome"), outcomeKeyword(entry.outcome)},
        {QStringLiteral("reason"), entry.reason},
        {QStringLiteral("image"), QString::fromLatin1(entry.image.toHex().toUpper())},
        {QStringLiteral("imageId"), entry.imageId},
        {QStringLiteral("firmwareVersion"), entry.firmwareVersion},
        {QStringLiteral("cable"), entry.cable},
    };
    if (!entry.doneBy.isEmpty())  // a server's journal only
        object.insert(QStringLiteral("doneBy"), entry.doneBy);
    return object;
}

}  // namespace

QJsonArray historyToJson(const std::vector<JournalEntry>& entries)
{
    QJsonArray array;
    for (const JournalEntry& entry : entries)
        array.append(entryToJson(entry));
    return array;
}

}  // namespace k5t::cli
