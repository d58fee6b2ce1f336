#pragma once

#include "Card.h"

#include <QString>

#include <optional>

// A field of a card changed from a script's text: the key is a field's name in the card's JSON
// ("serverPort1", "loopType") or one of its parts ("loopType[1]", "optionFlags.bit8"). The value
// must be one the editor could have shown: a text that fits its box in the card's code page, a
// number that fits its field, an item of its list, a flag of 0 or 1, and for an array a JSON array
// of all its elements. What the program itself writes (the dates, the programming identifiers,
// the key table, the image's own bytes) is not for scripts to change.
namespace k5t {

// Nothing when the field is changed; otherwise why not, and `card` is left as it was.
[[nodiscard]] std::optional<QString> setCardField(Card& card, const QString& key,
                                                  const QString& value);

}  // namespace k5t
