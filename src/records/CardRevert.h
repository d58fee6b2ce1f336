#pragma once

#include "data/Card.h"

#include <QDateTime>

namespace k5t {

// The card a restore of an earlier revision saves: the revision's fields, with the programming
// stamp of the card as it is now (it tells what the device holds, which no restore changes) and
// the moment of this save. An empty revision (the card was deleted) saves an empty slot.
[[nodiscard]] Card revertedCard(const Card& revision, const Card& current, const QDateTime& now);

}  // namespace k5t
