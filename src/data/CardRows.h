#pragma once

#include "CardDatabaseFile.h"

namespace k5t {

// Slots count from 0, as the file stores the cards; rows count from 1, as the card list and the
// command line show them. The two meet here alone.
[[nodiscard]] constexpr int rowOfSlot(int slot)
{
    return slot + 1;
}
[[nodiscard]] constexpr int slotOfRow(int row)
{
    return row - 1;
}
[[nodiscard]] constexpr bool isValidSlot(int slot)
{
    return slot >= 0 && slot < kSlotCount;
}

}  // namespace k5t
