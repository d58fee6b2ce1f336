#pragma once

#include "CardRevision.h"

#include <QString>

#include <vector>

namespace k5t {

// What the card history window reads and restores, whichever base the cards are in: the file's
// revisions in the records file beside it, or the server's.
struct CardHistory {
    // Oldest first; the last is the card as it is now (kept or not). Empty with `problem` set
    // when the history cannot be read.
    std::vector<CardRevision> revisions;
    QString problem;
};

struct CardRestore {
    bool saved = false;
    int savedAs = 0;  // the revision the restore became
    QString problem;  // why nothing was saved: a failed write, or another installer came first
};

class CardHistorySource {
public:
    virtual ~CardHistorySource() = default;

    [[nodiscard]] virtual CardHistory history(int slot) = 0;
    // Saves revision `number` of `slot` again as the newest, through the base's own save, keeping
    // the programming stamp the card has now (see revertedCard). `fromRevision` is the revision the
    // installer saw as the newest: a card that has moved on since is not overwritten.
    [[nodiscard]] virtual CardRestore restore(int slot, int number, int fromRevision) = 0;
};

}  // namespace k5t
