#include "GuiRecords.h"

#include "data/CardDatabase.h"
#include "records/FileCardHistory.h"
#include "records/RecordsFiles.h"
#include "records/RecordsPlace.h"
#include "server/ServerCardHistory.h"
#include "server/ServerCardStorage.h"
#include "server/WaitingRecords.h"
#include "ui/common/MessageService.h"

namespace k5t {

GuiRecords::GuiRecords(CardDatabase& database, const Clock& clock, MessageService& messages)
    : m_database(database),
      m_messages(messages),
      m_backups(database.databaseFileName, clock),
      m_backupBeforeWrite(m_backups, messages),
      m_revisionKeeper(
          database, clock, [this](const QString& problem) { tellRevisionProblemOnce(problem); },
          &m_backupBeforeWrite),
      m_userInterface(std::make_unique<QObject>())
{
    // A base on a server keeps every revision itself, and is backed up there.
    if (!m_database.storage())
        m_database.setWriteObserver(&m_revisionKeeper);
    if (auto* server = dynamic_cast<ServerCardStorage*>(m_database.storage()))
        m_cardHistory =
            std::make_unique<ServerCardHistory>([server] { return server->connection(); }, clock);
    else
        m_cardHistory =
            std::make_unique<FileCardHistory>(database, m_revisionKeeper, clock, messages);
    m_journal = std::make_unique<JournalWriter>(
        recordsPlaceOf(database), [this](const QString& problem, bool keptHere) {
            QMetaObject::invokeMethod(
                m_userInterface.get(),
                [this, problem, keptHere] { tellJournalProblemOnce(problem, keptHere); },
                Qt::QueuedConnection);
        });
    if (auto* server = dynamic_cast<ServerCardStorage*>(m_database.storage())) {
        // What waited on this computer for the server goes there whenever it can be reached.
        QObject::connect(server, &ServerCardStorage::reachabilityChanged, m_userInterface.get(),
                         [this](bool reachable) {
                             if (reachable)
                                 moveWaitingRecordsToServer();
                         });
        if (server->isReachable())
            moveWaitingRecordsToServer();
    }
}

GuiRecords::~GuiRecords()
{
    m_journal.reset();  // writes what is queued first
    m_database.setWriteObserver(nullptr);
}

WindowRecords GuiRecords::windowRecords()
{
    return {[this](JournalEntry entry) { m_journal->add(std::move(entry)); },
            recordsPlaceOf(m_database),
            m_database.storage() ? nullptr : &m_backups,
            [this] { m_backupBeforeWrite.fileReplaced(); },
            {},
            m_cardHistory.get()};
}

void GuiRecords::tellJournalProblemOnce(const QString& problem, bool keptHere)
{
    if (std::exchange(keptHere ? m_journalKeptHereTold : m_journalProblemTold, true))
        return;
    m_messages.inform(
        QStringLiteral("Внимание"),
        keptHere ? problem : problem + QStringLiteral("\n\nРабота с УОО продолжается без журнала."),
        MessageIcon::Warning);
}

// A refusal stays the same at every move: it is told once in the run, after the window is up.
void GuiRecords::moveWaitingRecordsToServer()
{
    const QString refused = waitingMoveText(moveWaitingRecords(recordsPlaceOf(m_database)));
    if (refused.isEmpty() || std::exchange(m_waitingRefusalTold, true))
        return;
    QMetaObject::invokeMethod(
        m_userInterface.get(),
        [this, refused] {
            m_messages.inform(QStringLiteral("Внимание"), refused, MessageIcon::Warning);
        },
        Qt::QueuedConnection);
}

void GuiRecords::tellRevisionProblemOnce(const QString& problem)
{
    if (std::exchange(m_revisionProblemTold, true))
        return;
    m_messages.inform(QStringLiteral("Внимание"),
                      problem
                          + QStringLiteral("\n\nКарточки сохранены, но их прежние редакции в "
                                           "журнале не сохраняются."),
                      MessageIcon::Warning);
}

}  // namespace k5t
