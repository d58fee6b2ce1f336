#include "RevisionKeeper.h"

#include "CardRevisions.h"
#include "LocalUser.h"
#include "RecordsDatabase.h"
#include "RecordsFiles.h"
#include "data/CardDatabase.h"
#include "platform/Clock.h"

#include <QFile>

namespace k5t {

RevisionKeeper::RevisionKeeper(CardDatabase& database, const Clock& clock,
                               std::function<void(const QString&)> tellProblem,
                               DatabaseWriteObserver* next)
    : m_database(database), m_clock(clock), m_tellProblem(std::move(tellProblem)), m_next(next)
{
    m_connection = QObject::connect(&database, &CardDatabase::cardChanged, &database,
                                    [this](int slot) { noteChange(slot); });
}

RevisionKeeper::~RevisionKeeper()
{
    QObject::disconnect(m_connection);
}

RecordsDatabase& RevisionKeeper::records()
{
    if (!m_records) {
        // The card file itself is on the disk when a save returns. Should a power cut undo the
        // newest revisions, the next save finds the card on disk unlike the newest revision kept
        // and keeps it then, with its author unknown: no version is lost, and a save does not
        // wait for the disk twice.
        m_records = std::make_unique<RecordsDatabase>(journalFileName(m_database.databaseFileName),
                                                      RecordsDatabase::kDefaultBusyTimeoutMs,
                                                      CommitDurability::OnCheckpoint);
        m_revisions = std::make_unique<CardRevisions>(*m_records);
    }
    return *m_records;
}

CardRevisions& RevisionKeeper::revisions()
{
    (void)records();
    return *m_revisions;
}

// A load replaces every card with what the file holds: nothing is unsaved after it.
void RevisionKeeper::noteChange(int slot)
{
    if (slot == CardDatabase::kAllSlots)
        m_changed.clear();
    else
        m_changed.insert(slot);
}

// Only a file in the current format holds a slot at a known place; an older or unreadable one
// has no version to keep (the backups keep the file itself).
std::map<int, Card> RevisionKeeper::readOnDisk() const
{
    std::map<int, Card> onDisk;
    QFile file(m_database.databaseFileName);
    // Unbuffered: a card is read, not the 16 KiB a buffer would fetch around it.
    const bool readable =
        file.open(QIODevice::ReadOnly | QIODevice::Unbuffered) && file.size() == kDatabaseFileSize;
    for (const int slot : m_changed) {
        Card card{};
        if (readable && file.seek(qint64{slot} * qint64{kCardSize}))
            (void)file.read(reinterpret_cast<char*>(&card), qint64{kCardSize});
        onDisk.emplace(slot, card);
    }
    return onDisk;
}

void RevisionKeeper::beforeWrite()
{
    m_onDisk = readOnDisk();
    if (m_next)
        m_next->beforeWrite();
}

void RevisionKeeper::afterWrite(bool written)
{
    if (m_next)
        m_next->afterWrite(written);
    if (!written)
        return;
    if (m_savedBy.isEmpty())
        m_savedBy = localUserName();
    const QDateTime nowUtc = m_clock.nowUtc();
    for (const auto& [slot, onDisk] : m_onDisk) {
        if (!revisions().keep(slot, onDisk, m_database.card(slot), m_savedBy, nowUtc)) {
            if (m_tellProblem)
                m_tellProblem(records().problem());
            break;
        }
    }
    m_changed.clear();
    m_onDisk.clear();
}

}  // namespace k5t
