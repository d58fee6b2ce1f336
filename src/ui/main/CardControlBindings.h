#pragma once

#include "CardControls.h"
#include "data/Card.h"

#include <cstdint>
#include <initializer_list>

// Which control shows which field of a card comes from the table of card fields (cardFields()),
// where each part names its control. The editor and the read-back view take their controls into
// the same CardControls and fill them through these; a control a window lacks is passed over.
namespace k5t {

// Every text box from its text field, and back.
void fillTextBoxes(const CardControls& controls, const Card& card);
void collectTextBoxes(const CardControls& controls, Card& card);

// Ticks the check boxes of the bits of the flags field `field` ("smsFlags") as `card` has them, in
// the order of the table, passing over those in `later`: the caller ticks them itself.
void tickFlags(const CardControls& controls, const Card& card, const char* field,
               std::initializer_list<CardControl> later = {});
// The bits of `field` whose check boxes are ticked; a bit without a check box reads as clear.
[[nodiscard]] std::uint32_t tickedFlags(const CardControls& controls, const char* field);

// Ticks the check box of the bit that `control` shows.
void tickFlag(const CardControls& controls, const Card& card, CardControl control);

}  // namespace k5t
