#pragma once

#include "Card.h"

#include <cstdint>
#include <span>

// The older database file ("ProgInfo_10.K5T") stored 831-byte records; they are read and converted,
// never written.
namespace k5t {

inline constexpr std::size_t kLegacyCardSize = 831;

[[nodiscard]] Card cardFromLegacyRecord(std::span<const std::uint8_t, kLegacyCardSize> record,
                                        std::uint32_t slotIndex);

}  // namespace k5t
