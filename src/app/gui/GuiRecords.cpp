#include "GuiRecords.h"

#include "data/CardDatabase.h"
#include "records/FileCardHistory.h"
#include "records/RecordsFiles.h"
#include "records/ServerCardHistory.h"
#include "records/ServerCardStorage.h"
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
        journalFileName(database.databaseFileName), [this](const QString& problem) {
            QMetaObject::invokeMethod(
                m_userInterface.get(), [this, problem] { tellJournalProblemOnce(problem); },
                Qt::QueuedConnection);
        });
}

GuiRecords::~GuiRecords()
{
    m_journal.reset();  // writes what is queued first
    m_database.setWriteObserver(nullptr);
}

WindowRecords GuiRecords::windowRecords()
{
    return {[this](JournalEntry entry) { m_journal->add(std::move(entry)); },
            journalFileName(m_database.databaseFileName),
            m_database.storage() ? nullptr : &m_backups,
            [this] { m_backupBeforeWrite.fileReplaced(); },
            {},
            m_cardHistory.get()};
}

void GuiRecords::tellJournalProblemOnce(const QString& problem)
{
    if (std::exchange(m_journalProblemTold, true))
        return;
    m_messages.inform(QStringLiteral("Внимание"),
                      problem + QStringLiteral("\n\nРабота с УОО продолжается без журнала."),
                      MessageIcon::Warning);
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
