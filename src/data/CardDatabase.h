#pragma once

#include "Card.h"
#include "CardDatabaseFile.h"
#include "DatabaseWriteObserver.h"
#include "MessageSink.h"

#include <QString>

#include <optional>
#include <vector>

namespace k5t {

// A database file that exists but could not be read. It is never overwritten: the first save
// moves it aside under `backupPath` before the new file is written.
struct UnreadableDatabaseFile {
    QString path;
    QString backupPath;
    LoadStatus reason = LoadStatus::CannotOpen;
    bool movedAside = false;
};

// The whole card database, held in memory for the run and written back whole.
class CardDatabase {
public:
    explicit CardDatabase(QString fileName = composeDatabaseFileName());

    std::vector<Card> cards;  // kSlotCount cards; slot i is row i + 1 of the card list
    Card newCardTemplate{};
    int currentIndex = -1;
    QString databaseFileName;

    [[nodiscard]] static QString composeDatabaseFileName();

    LoadResult load();
    bool save(MessageSink& messages);

    [[nodiscard]] const std::optional<UnreadableDatabaseFile>& unreadableFile() const
    {
        return m_unreadable;
    }
    [[nodiscard]] Card* cardInRow(int row);  // nullptr when the row has no card
    // Whoever must know before and after the file is written (the backups); none by default.
    void setWriteObserver(DatabaseWriteObserver* observer) { m_writeObserver = observer; }
    [[nodiscard]] int usedCardCount() const;

private:
    bool moveUnreadableFileAside(MessageSink& messages);

    std::optional<UnreadableDatabaseFile> m_unreadable;
    DatabaseWriteObserver* m_writeObserver = nullptr;
};

// What start-up tells the user about a file that could not be read.
[[nodiscard]] QString unreadableFileMessage(const UnreadableDatabaseFile& file);

}  // namespace k5t
