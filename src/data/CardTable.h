#pragma once

#include "Card.h"
#include "CardDatabaseFile.h"

#include <cstddef>
#include <span>
#include <type_traits>

namespace k5t {

// The database's cards in one fixed block of memory that the system hands out already zeroed. The
// empty card is all zero bytes, so an empty slot costs no time at start-up and no memory until a
// card is written into it. A table of this size is mapped straight from the system on a huge page
// boundary (under AddressSanitizer it comes from calloc instead, which the sanitizer guards).
class CardTable {
public:
    static constexpr std::size_t kBytes = std::size_t{kSlotCount} * sizeof(Card);

    CardTable();  // throws std::bad_alloc when the system has no memory to give
    ~CardTable();
    CardTable(CardTable&& other) noexcept;
    CardTable& operator=(CardTable&& other) noexcept;
    CardTable(const CardTable&) = delete;
    CardTable& operator=(const CardTable&) = delete;

    [[nodiscard]] std::span<Card, kSlotCount> cards() noexcept
    {
        return std::span<Card, kSlotCount>(m_cards, kSlotCount);
    }
    [[nodiscard]] std::span<const Card, kSlotCount> cards() const noexcept
    {
        return std::span<const Card, kSlotCount>(m_cards, kSlotCount);
    }

    // Empties every slot from `slot` on. The whole pages among them go back to the system, so
    // they take no memory again until written.
    void clearFrom(std::size_t slot) noexcept;

    // For a table about to be written whole (a file read into it): huge pages where the system
    // gives them on request, so the write takes a few large pages instead of faulting, clearing
    // and mapping some two thousand small ones. Not for a table mostly left empty: there even
    // reading an empty part would take a whole huge page, where small pages take none.
    void preferHugePages() noexcept;

    // Whether the table is mapped from the system rather than taken from calloc.
    [[nodiscard]] static bool isMapped() noexcept;

private:
    Card* m_cards = nullptr;
};

static_assert(isAllZero(Card{}), "an empty slot is zeroed memory left as it is");
static_assert(std::is_trivially_copyable_v<Card> && std::is_trivially_destructible_v<Card>,
              "a card lives in raw memory: no constructor or destructor is ever run");

}  // namespace k5t
