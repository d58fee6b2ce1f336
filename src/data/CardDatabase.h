#pragma once

#include "Card.h"
#include "CardDatabaseFile.h"
#include "CardFileRead.h"
#include "CardRows.h"
#include "CardStorage.h"
#include "CardTable.h"
#include "DatabaseWriteObserver.h"
#include "MessageSink.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <map>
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

// A card as the base held it when a programming job took it: the bytes and, on a shared base, the
// revision (a file base keeps none in memory, so 0).
struct CardAtRevision {
    Card card{};
    qint64 revision = 0;
};

// The whole card database, held in memory for the run and written back whole. Whoever changes a
// card does it through store, clear, stamp or notifyChanged, so that everything that shows cards
// hears of it through the one signal cardChanged.
//
// A base shared on a server is the same table in memory with a CardStorage behind it: a save then
// sends each card changed since the last one, from the revision it was read at, and another
// installer's save arrives through cardChangedElsewhere. A file another program saved meanwhile
// is joined field by field with this program's changes before it is written.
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
    // The card of `slot` as a programming job takes it.
    [[nodiscard]] CardAtRevision cardAtRevision(int slot) const;
    // Stamps the card only while it is still the one `programmed` was taken from; false, and the
    // card left as it is, when a save (another installer's, or any other) came in between.
    [[nodiscard]] bool stampProgrammed(int slot, const CardAtRevision& programmed,
                                       std::uint16_t imageCrc, const QDateTime& now);
    // For a writer that changed the card in place (the key table edits its keys).
    void notifyChanged(int slot);
    void select(int slot) { currentIndex = slot; }
    // No slot selected, so that the next selection fills its row again whatever it is.
    void clearSelection() { currentIndex = -1; }
    // The card an empty slot starts from in the editor; saved with the file.
    void setNewCardTemplate(const Card& card) { newCardTemplate = card; }

    // --- a shared base; the file base has no storage
    void setStorage(std::unique_ptr<CardStorage> storage);
    [[nodiscard]] CardStorage* storage() const { return m_storage.get(); }
    // The slot open for editing or being programmed, -1 for none: another installer's save of it
    // is announced, not taken, so that the installer's edits and the programmed revision stay.
    // A card released is read again if the base has moved on meanwhile.
    void hold(int slot);
    [[nodiscard]] int heldSlot() const { return m_heldSlot; }
    // Why the last load of a shared base failed; empty when it did not.
    [[nodiscard]] const QString& loadProblem() const { return m_loadProblem; }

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
    // Another installer saved the card of `slot`; `taken`: memory holds it now (cardChanged told
    // of it), otherwise the slot was held and keeps the installer's version.
    void cardChangedElsewhere(int slot, bool taken);

private:
    bool moveUnreadableFileAside(MessageSink& messages);
    void joinSavesOnDisk(MessageSink& messages);

    [[nodiscard]] LoadResult readIntoSlots();
    [[nodiscard]] LoadResult loadFromStorage();
    bool saveToStorage(MessageSink& messages);
    void noteUnsaved(int slot, CardSaveKind kind, bool changedInPlace = false);
    void noteFileStamp();
    bool takeRemoteChange(int slot, const Card& card);

    struct UnsavedCard {
        Card before{};  // as the base held it
        CardSaveKind kind = CardSaveKind::Edit;
        bool beforeKnown = true;  // false: changed in place first, so `before` is the change
    };

    CardTable m_cards;
    std::optional<UnreadableDatabaseFile> m_unreadable;
    std::unique_ptr<CardFileReadAhead> m_readAhead;
    DatabaseWriteObserver* m_writeObserver = nullptr;
    std::unique_ptr<CardStorage> m_storage;
    std::map<int, UnsavedCard> m_unsaved;
    QDateTime m_fileStamp;  // when the file was last read or written here
    int m_heldSlot = -1;
    QString m_loadProblem;
};

// What start-up tells the user about a file that could not be read.
[[nodiscard]] QString unreadableFileMessage(const UnreadableDatabaseFile& file);

}  // namespace k5t
