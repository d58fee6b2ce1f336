// ServerCardStorage's outbox: a programming's stamp made while the server was away waits in a
// file of the user's own, beside the program's settings, and is written at the next connection
// onto the revision that was programmed, and onto no other.
#include "ServerCardStorage.h"

#include "ServerConnection.h"
#include "data/CardRows.h"
#include "data/DayDate.h"
#include "records/CardBlob.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <cstring>

namespace k5t {

// Replaces the list in memory with the one in the file. Before load() has succeeded the stamps
// only wait; load() sends them, or checkNow() after a later reconnection.
void ServerCardStorage::setOutboxFile(const QString& path)
{
    m_outboxPath = path;
    readOutbox();
    emit outboxChanged(waitingInOutbox(), {});
    if (m_reachable && m_loaded)
        sendOutbox();
}

void ServerCardStorage::readOutbox()
{
    m_outbox.clear();
    QFile file(m_outboxPath);
    if (m_outboxPath.isEmpty() || !file.open(QIODevice::ReadOnly))
        return;
    // Text that is not a JSON array gives an empty array here, so nothing waits.
    for (const QJsonValue& value : QJsonDocument::fromJson(file.readAll()).array()) {
        const QJsonObject entry = value.toObject();
        const QByteArray bytes =
            QByteArray::fromBase64(entry.value(QLatin1String("card")).toString().toLatin1());
        WaitingStamp stamp;
        stamp.slot = entry.value(QLatin1String("slot")).toInt(-1);
        stamp.programmedRevision = entry.value(QLatin1String("revision")).toString().toLongLong();
        // The memcpy below reads kCardSize bytes, so a card of any other length is passed over. A
        // missing slot was read as -1. The entries after a bad one are still taken.
        if (!isValidSlot(stamp.slot) || bytes.size() != qsizetype(kCardSize))
            continue;
        std::memcpy(&stamp.card, bytes.constData(), kCardSize);
        m_outbox.push_back(stamp);
    }
}

// The card holds SIM PINs and passwords: the file is its owner's alone, and gone once empty.
void ServerCardStorage::writeOutbox()
{
    if (m_outbox.empty()) {
        QFile::remove(m_outboxPath);
        return;
    }
    QJsonArray entries;
    // The revision goes as text, which keeps all 64 bits; a JSON number held as a double is exact
    // only up to 2^53.
    for (const WaitingStamp& stamp : m_outbox)
        entries.append(QJsonObject{
            {QStringLiteral("slot"), stamp.slot},
            {QStringLiteral("revision"), QString::number(stamp.programmedRevision)},
            {QStringLiteral("card"), QString::fromLatin1(cardBlob(stamp.card).toBase64())}});
    QDir().mkpath(QFileInfo(m_outboxPath).path());
    QSaveFile file(m_outboxPath);
    // The permissions are narrowed before the bytes are written, so the secrets are not put into a
    // file others can read. QSaveFile writes to a temporary file that commit() puts in place of
    // the old one; if a step before it fails, the old file stays.
    if (file.open(QIODevice::WriteOnly)
        && file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        && file.write(QJsonDocument(entries).toJson()) >= 0)
        (void)file.commit();
}

CardSaveReply ServerCardStorage::queue(int slot, const Card& stamped, MessageSink& messages)
{
    // The stamp is tied to the revision in memory. m_revisions is not raised, since the server has
    // saved nothing yet.
    m_outbox.push_back({slot, revision(slot), stamped});
    writeOutbox();
    emit outboxChanged(waitingInOutbox(), {});
    messages.showMessage(
        QStringLiteral("Внимание"),
        QStringLiteral("Сервер базы карточек недоступен. Отметка о программировании карточки в "
                       "строке %1 сохранена на этом компьютере и будет записана на сервер, как "
                       "только он станет доступен.")
            .arg(rowOfSlot(slot)));
    return {CardSaveReply::Outcome::Queued, {{slot, stamped}}};
}

void ServerCardStorage::sendOutbox()
{
    if (m_outbox.empty() || !m_connection)
        return;
    QString note;
    while (!m_outbox.empty()) {
        // A copy, because the entry is erased from the list before its slot and card are last
        // used.
        const WaitingStamp stamp = m_outbox.front();
        const ServerSave save =
            saveServerCard(*m_connection, stamp.slot, stamp.card, stamp.programmedRevision);
        // This stamp and those behind it stay, in their order, for the next connection.
        if (save.outcome == ServerSave::Outcome::Failed)
            break;
        m_outbox.erase(m_outbox.begin());
        // Programmed at revision 5 with the slot now at 6, the stamp is dropped and the note names
        // who saved 6. Equal bytes mean an earlier send did arrive and only its answer was lost,
        // so there is nothing to tell.
        if (save.outcome == ServerSave::Outcome::Conflict && !sameBytes(save.now.card, stamp.card))
            note = QStringLiteral(
                       "Отметка о программировании карточки в строке %1 не записана: "
                       "карточку изменил %2 %3, пока сервер был недоступен.")
                       .arg(rowOfSlot(stamp.slot))
                       .arg(save.now.changedBy, dateTimeText(save.now.changedAt.toLocalTime()));
        // What the server holds now goes into memory, as another's save would.
        if (m_remoteChange && m_remoteChange(stamp.slot, save.now.card))
            m_revisions[static_cast<std::size_t>(stamp.slot)] = save.now.revision;
    }
    // Sent stamps leave the file only here. If the program ends before this, they are sent again
    // and, where nobody saved since, meet the equal bytes above.
    writeOutbox();
    emit outboxChanged(waitingInOutbox(), note);
}

}  // namespace k5t
