#pragma once

#include "data/Card.h"

#include <QString>

// The texts the card list shows for a slot: the same texts are searched, so both read them here.
namespace k5t {

inline constexpr int kCardListColumnCount = 6;  // column 0 is the row number
inline constexpr int kCardListFirstTextColumn = 1;

// Column 1..5 of a slot's row: empty for an empty slot.
[[nodiscard]] QString cardListCellText(const Card& card, int column);
[[nodiscard]] QString cardListColumnTitle(int column);

}  // namespace k5t
