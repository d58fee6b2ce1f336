#pragma once

#include <cstdint>
#include <span>

namespace k5t {

// CRC-16/KERMIT: polynomial 0x1021 taken least significant bit first, initial 0, no final xor.
// Stored low byte first after the bytes it covers, so the CRC over data plus CRC is 0.
[[nodiscard]] std::uint16_t crc16(std::span<const std::uint8_t> bytes);

}  // namespace k5t
