#pragma once

#include "records/BackupBeforeWrite.h"
#include "records/CardHistorySource.h"
#include "records/DatabaseBackups.h"
#include "records/JournalWriter.h"
#include "records/RevisionKeeper.h"
#include "ui/main/WindowRecords.h"

#include <QObject>

#include <memory>

namespace k5t {

class CardBase;
class CardDatabase;
class Clock;
class MessageService;

// The records the program keeps beside the card file, for the whole run: backups before the card
// file is replaced, a revision of every card each save writes, and the journal of device work,
// written on a thread of its own. A journal that cannot take an entry is told once in the run.
class GuiRecords {
public:
    GuiRecords(CardDatabase& database, CardBase& base, const Clock& clock,
               MessageService& messages);
    ~GuiRecords();
    GuiRecords(const GuiRecords&) = delete;
    GuiRecords& operator=(const GuiRecords&) = delete;

    [[nodiscard]] WindowRecords windowRecords();
    [[nodiscard]] JournalWriter& journal() { return *m_journal; }

private:
    void tellJournalProblemOnce(const QString& problem, bool keptHere);
    void tellRevisionProblemOnce(const QString& problem);
    void moveWaitingRecordsToServer();

    CardDatabase& m_database;
    CardBase& m_base;
    MessageService& m_messages;
    DatabaseBackups m_backups;
    BackupBeforeWrite m_backupBeforeWrite;
    RevisionKeeper m_revisionKeeper;
    std::unique_ptr<CardHistorySource> m_cardHistory;  // the file's revisions, or the server's
    bool m_journalProblemTold = false;
    bool m_journalKeptHereTold = false;
    bool m_revisionProblemTold = false;
    bool m_waitingRefusalTold = false;
    // The writer's thread reports through this user-interface object; it goes after the writer,
    // so no report can reach it while it is being destroyed.
    std::unique_ptr<QObject> m_userInterface;
    std::unique_ptr<JournalWriter> m_journal;
};

}  // namespace k5t
