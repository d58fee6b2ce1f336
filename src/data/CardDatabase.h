#pragma once

#include "Card.h"
#include "CardDatabaseFile.h"
#include "CardFileRead.h"
#include "CardRows.h"
#include "CardTable.h"
#include "DatabaseWriteObserver.h"
#include "MessageSink.h"

#include <QObject>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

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

// The whole card database, held in memory for the run and written back whole. Whoever changes a
// card does it through store, clear, stamp or notifyChanged, so that everything that shows cards
// hears of it through the one signal cardChanged.
class CardDatabase final : public QObject {
    Q_OBJECT
public:
    // What cardChanged carries when every card may have changed (after a load).
    static constexpr int kAllSlots = -1;

    explicit CardDatabase(QString fileName = composeDatabaseFileName(), QObject* parent = nullptr);

    Card newCardTemplate{};
    int currentIndex = -1;  // the selected slot; -1 before the first selection
    QString databaseFileName;

    [[nodiscard]] static QString composeDatabaseFileName();

    // Starts reading the file on a thread of its own, into a table of its own; the next load() of
    // the same file takes that table instead of reading the file then.
    void readAhead();
    LoadResult load();  // notifies kAllSlots
    bool save(MessageSink& messages);

    // Every slot in order, empty ones included, for whoever reads them all.
    [[nodiscard]] std::span<const Card, kSlotCount> allCards() const { return m_cards.cards(); }

    // --- reading and changing one card; `slot` must be valid
    [[nodiscard]] const Card& card(int slot) const;
    [[nodiscard]] bool holdsCard(int slot) const;  // false for an invalid slot too
    void store(int slot, const Card& card);
    void clear(int slot);
    // What a successful programming changes: when, the previous identifier and the new one.
    void stamp(int slot, std::uint16_t imageCrc, const QDateTime& now);
    // For a writer that changed the card in place (the key table edits its keys).
    void notifyChanged(int slot);
    void select(int slot) { currentIndex = slot; }

    [[nodiscard]] const std::optional<UnreadableDatabaseFile>& unreadableFile() const
    {
        return m_unreadable;
    }
    [[nodiscard]] Card* cardInRow(int row);  // nullptr when the row has no card
    // For a writer that changes a card in place and then calls notifyChanged; nullptr for an
    // invalid slot, the card of an empty one.
    [[nodiscard]] Card* cardInSlot(int slot);
    // Whoever must know before and after the file is written (the backups); none by default.
    void setWriteObserver(DatabaseWriteObserver* observer) { m_writeObserver = observer; }
    [[nodiscard]] int usedCardCount() const;

signals:
    // The card of `slot` changed, or with kAllSlots every card.
    void cardChanged(int slot);

private:
    bool moveUnreadableFileAside(MessageSink& messages);

    [[nodiscard]] LoadResult readIntoSlots();

    CardTable m_cards;
    std::optional<UnreadableDatabaseFile> m_unreadable;
    std::unique_ptr<CardFileReadAhead> m_readAhead;
    DatabaseWriteObserver* m_writeObserver = nullptr;
};

// What start-up tells the user about a file that could not be read.
[[nodiscard]] QString unreadableFileMessage(const UnreadableDatabaseFile& file);

}  // namespace k5t
