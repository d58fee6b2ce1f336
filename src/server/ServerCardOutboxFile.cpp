/*
 * Turns waiting stamps into JSON bytes and back without touching the disk; reading and writing the
 * file is left to the caller.
 */
#include "ServerCardOutboxFile.h"

#include "data/CardRows.h"
#include "records/CardBlob.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstring>

namespace k5t {

std::vector<WaitingStamp> readOutboxStamps(const QByteArray& bytes)
{
    std::vector<WaitingStamp> stamps;
    // Bytes that are not a JSON array give no entries, and so an empty list.
    for (const QJsonValue& value : QJsonDocument::fromJson(bytes).array()) {
        const QJsonObject entry = value.toObject();
        const QByteArray card =
            QByteArray::fromBase64(entry.value(QLatin1String("card")).toString().toLatin1());
        WaitingStamp stamp;
        stamp.slot = entry.value(QLatin1String("slot")).toInt(-1);
        stamp.programmedRevision = entry.value(QLatin1String("revision")).toString().toLongLong();
        // The length must be right before the memcpy, which reads kCardSize bytes. A missing slot
        // was read as -1.
        if (!isValidSlot(stamp.slot) || card.size() != qsizetype(kCardSize))
            continue;
        std::memcpy(&stamp.card, card.constData(), kCardSize);
        stamps.push_back(stamp);
    }
    return stamps;
}

QByteArray outboxBytes(const std::vector<WaitingStamp>& stamps)
{
    QJsonArray entries;
    // The revision is written as text to keep all 64 bits, and read back with toLongLong().
    for (const WaitingStamp& stamp : stamps)
        entries.append(QJsonObject{
            {QStringLiteral("slot"), stamp.slot},
            {QStringLiteral("revision"), QString::number(stamp.programmedRevision)},
            {QStringLiteral("card"), QString::fromLatin1(cardBlob(stamp.card).toBase64())}});
    return QJsonDocument(entries).toJson();
}

}  // namespace k5t
