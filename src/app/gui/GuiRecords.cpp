/*
 * Ties the records kept beside the cards to the base in use. Some bases keep revisions and backups
 * themselves; for the others m_revisionKeeper, which is given m_backupBeforeWrite, becomes the
 * database's write observer. Journal problems are queued to m_userInterface, because the journal
 * has a thread of its own, and each kind of problem is told once. Records that waited on this
 * computer are moved at construction if the base is reachable, and again each time it becomes so.
 */
#include "GuiRecords.h"

#include "data/CardDatabase.h"
#include "records/CardBase.h"
#include "server/WaitingRecords.h"
#include "ui/common/MessageService.h"

namespace k5t {

GuiRecords::GuiRecords(CardDatabase& database, CardBase& base, const Clock& clock,
                       MessageService& messages)
    : m_database(database),
      m_base(base),
      m_messages(messages),
      m_backups(database.databaseFileName, clock),
      m_backupBeforeWrite(m_backups, messages),
      m_revisionKeeper(
          database, clock, [this](const QString& problem) { tellRevisionProblemOnce(problem); },
          &m_backupBeforeWrite),
      m_userInterface(std::make_unique<QObject>())
{
    if (m_base.keepsOwnRevisionsAndBackups())
        m_database.setWriteObserver(&m_revisionKeeper);
    m_cardHistory = m_base.historySource(database, m_revisionKeeper, clock, messages);
    m_journal = std::make_unique<JournalWriter>(
        m_base.recordsPlace(), [this](const QString& problem, bool keptHere) {
            // The queued call runs on the thread that m_userInterface belongs to, and Qt drops it
            // if that object is destroyed first.
            QMetaObject::invokeMethod(
                m_userInterface.get(),
                [this, problem, keptHere] { tellJournalProblemOnce(problem, keptHere); },
                Qt::QueuedConnection);
        });
    // What waited on this computer for the base goes there whenever it can be reached.
    QObject::connect(&m_base, &CardBase::reachabilityChanged, m_userInterface.get(),
                     [this](bool reachable) {
                         if (reachable)
                             moveWaitingRecordsToServer();
                     });
    // The signal reports changes only, so a base that is reachable from the start needs this first
    // move.
    if (m_base.isReachable())
        moveWaitingRecordsToServer();
}

GuiRecords::~GuiRecords()
{
    m_journal.reset();  // writes what is queued first
    // The database is not owned here and would otherwise keep a pointer to the destroyed
    // m_revisionKeeper.
    m_database.setWriteObserver(nullptr);
}

// The functions handed out capture this object, so they must not be called once it is gone. The
// backups pointer is null for a base that keeps its own.
WindowRecords GuiRecords::windowRecords()
{
    return {[this](JournalEntry entry) { m_journal->add(std::move(entry)); },
            m_base.recordsPlace(),
            m_base.keepsOwnRevisionsAndBackups() ? &m_backups : nullptr,
            [this] { m_backupBeforeWrite.fileReplaced(); },
            {},
            m_cardHistory.get()};
}

void GuiRecords::tellJournalProblemOnce(const QString& problem, bool keptHere)
{
    // exchange sets the flag and returns its old value, so the first call goes on and later ones
    // stop here. Each case has its own flag: having told of one does not silence the other.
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
    const QString refused = waitingMoveText(moveWaitingRecords(m_base.recordsPlace()));
    // An empty text returns before exchange is reached, so a move without a refusal does not use
    // up the single message.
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
