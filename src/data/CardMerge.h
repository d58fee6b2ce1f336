#pragma once

#include "Card.h"
#include "CardFields.h"

#include <vector>

// Two saves of one card that both started from the same revision, joined field by field (the
// fields of the card field table): a field changed on one side only is taken from that side, and
// only a field both sides changed, to different values, is left for someone to decide. Every
// base merges through this: the server's save, the file's save, the window and the command line.
namespace k5t {

struct CardMerge {
    // Both sides joined; a field in conflict holds theirs until mine is chosen for it.
    Card merged{};
    // Changed on both sides to different values, in the order of the field table.
    std::vector<const CardField*> conflicts;
};

// `base` is the card both edits started from, `theirs` what the base holds now, `mine` the
// installer's card. Bytes no field of the table covers follow mine where mine changed them. The
// change date goes with whatever of mine is taken (the later of the two where both dated a
// change); it is a conflict only where one side emptied the card and the other changed it.
[[nodiscard]] CardMerge mergeCards(const Card& base, const Card& theirs, const Card& mine);

// The merge with mine taken for every field in conflict: the installer's card written over only
// what both changed, the other's other fields kept.
[[nodiscard]] Card withMineInConflicts(const CardMerge& merge, const Card& mine);

// Whether a field reads the same in both cards (a text up to its zero byte).
[[nodiscard]] bool sameFieldValue(const CardField& field, const Card& a, const Card& b);

// The fields of the table that differ between two cards, in the order of the table.
[[nodiscard]] std::vector<const CardField*> changedFields(const Card& from, const Card& to);

// Copies one field's bytes from `source` into `target`.
void copyField(const CardField& field, const Card& source, Card& target);

}  // namespace k5t
