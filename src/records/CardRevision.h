#pragma once

#include "data/Card.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace k5t {

// One saved version of a card: the slot's revision `number` (1 for the first version kept), who
// saved it and when (invalid when unknown), and the card's bytes as saved.
struct CardRevision {
    int number = 0;
    QDateTime savedUtc;
    QString savedBy;
    Card card{};
};

// The revision a slot's card `current` is at, given the newest revision kept for the slot: that
// one's number while the card is still as it was kept; one more when it has changed without a
// revision being kept (a program that keeps none saved it); and for a slot with no revision kept,
// 1 for a card, 0 for a slot never written.
[[nodiscard]] int currentRevisionNumber(const std::optional<CardRevision>& newestKept,
                                        const Card& current);

[[nodiscard]] bool sameBytes(const Card& a, const Card& b);

}  // namespace k5t
