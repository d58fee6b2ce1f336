#pragma once

#include "Card.h"
#include "CardChecks.h"

// A card's values as the checks read them when the editor shows the card: every text box with the
// name and tooltip the editor gives it, both SIM channels in use, the entry delay open to change
// only for an entry loop. A script's change is checked through this exactly as the editor checks
// the same values typed in.
namespace k5t {

[[nodiscard]] CardCheckInput checkInputOf(const Card& card);

}  // namespace k5t
