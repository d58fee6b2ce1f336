#pragma once

#include <cstdint>

// What a loop is set up as: the card's `loopType` byte, which is also the item of the loop's list
// in the editor. The two lists share their first items; each has one item of its own.
namespace k5t {

enum class LoopType : std::uint8_t {
    Off = 0,
    Guard = 1,
    Fire = 2,
    Panic = 3,
    Entry = 4,        // first loop only: the loop the occupant comes in through
    PassThrough = 5,  // second loop only: passed on the way to the entry loop's keypad
};

// In the second loop's list the item where the first list has `Entry` is a separator line.
inline constexpr int kSecondLoopSeparatorItem = 4;

[[nodiscard]] constexpr int loopItem(LoopType type)
{
    return static_cast<int>(type);
}

// A second loop that can only be set up behind an entry loop.
[[nodiscard]] constexpr bool isBehindEntryLoop(int secondLoopItem)
{
    return secondLoopItem == kSecondLoopSeparatorItem
           || secondLoopItem == loopItem(LoopType::PassThrough);
}

}  // namespace k5t
