#pragma once

#include "data/Card.h"

namespace k5t {

// What a new card inherits from the last stored one: the channel, loop, output, update and
// reserve-address settings; never the device's identity, PINs, SMS numbers, texts or keys.
[[nodiscard]] Card makeNewCardTemplate(const Card& card);

}  // namespace k5t
