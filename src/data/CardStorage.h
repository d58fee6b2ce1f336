#pragma once

#include "Card.h"
#include "CardDatabaseFile.h"
#include "MessageSink.h"

#include <QString>

#include <functional>
#include <span>
#include <utility>
#include <vector>

// Where a card base lives when it is not the file: a base shared with other installers, which
// reads all slots at once but saves one card at a time, each from the revision it was read at.
namespace k5t {

// Why a card is saved: an installer's edit, or a programming's stamp, which belongs only to the
// revision that was programmed.
enum class CardSaveKind {
    Edit,
    Stamp
};

struct CardSaveReply {
    enum class Outcome {
        Saved,       // the installer's card is in the base
        KeptTheirs,  // another's save came first and the installer kept it (or had to)
        Failed,      // nothing is known to be saved: the base could not be reached
        Queued,      // kept on this computer until the base can be reached again
    };
    Outcome outcome = Outcome::Failed;
    // What the base holds now in the slots this save touched, for the cards in memory.
    std::vector<std::pair<int, Card>> nowHeld;
    // A new card whose slot another installer took first is saved in this free one instead.
    int savedInSlot = -1;
};

class CardStorage {
public:
    // Another installer's save of `slot`; returns whether the card was taken into memory (a card
    // open for editing is not replaced under the installer's hands).
    using RemoteChange = std::function<bool(int slot, const Card& card)>;

    virtual ~CardStorage() = default;

    // The base as the user knows it; never holds a password.
    [[nodiscard]] virtual QString shownName() const = 0;
    // Fills every slot and the template; false with `problem` in Russian.
    [[nodiscard]] virtual bool load(std::span<Card, kSlotCount> cards, Card& newCardTemplate,
                                    QString& problem) = 0;
    // Saves `mine` into `slot`, which held `before` when read. `messages` hears what the
    // installer must know.
    [[nodiscard]] virtual CardSaveReply saveCard(int slot, const Card& before, const Card& mine,
                                                 CardSaveKind kind, MessageSink& messages) = 0;
    // The revision of the slot's card in memory; 0 when it was never saved.
    [[nodiscard]] virtual qint64 revision(int slot) const = 0;
    // Takes the slot's card from the base when the base has a newer one than memory, as if it had
    // just been announced; nothing when the base cannot be reached.
    virtual void takeNewerRevision(int slot) = 0;
    virtual void setRemoteChangeSink(RemoteChange sink) = 0;
};

}  // namespace k5t
