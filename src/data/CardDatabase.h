#pragma once

#include "Card.h"
#include "CardDatabaseFile.h"
#include "MessageSink.h"

#include <QString>

#include <cstddef>
#include <optional>
#include <vector>

namespace k5t {

// A database file that exists but could not be read. It is never overwritten: the first save
// moves the current file aside under `backupPath` before the new file is written; the older file
// is never written at all, so it simply stays where it is.
struct UnreadableDatabaseFile {
    QString path;
    QString backupPath;
    LoadStatus reason = LoadStatus::CannotOpen;
    bool movedAside = false;
    bool olderFile = false;     // the older-format file read because the current one is missing
    std::size_t cardsKept = 0;  // slots filled before the read broke off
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
    [[nodiscard]] int usedCardCount() const;

private:
    bool moveUnreadableFileAside(MessageSink& messages);

    std::optional<UnreadableDatabaseFile> m_unreadable;
};

// What start-up tells the user about a file that could not be read.
[[nodiscard]] QString unreadableFileMessage(const UnreadableDatabaseFile& file);

}  // namespace k5t
