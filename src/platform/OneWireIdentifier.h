#pragma once

#include "data/KeyCode.h"

#include <cstdint>
#include <span>

// The eight identifier bytes of a 1-Wire device: family code, 48-bit serial number least
// significant byte first, and the CRC-8 of the seven bytes before it.
namespace k5t {

inline constexpr std::uint64_t kOneWireSerialMask = 0xFFFF'FFFF'FFFFULL;

// Dallas/Maxim CRC-8 (polynomial x^8 + x^5 + x^4 + 1, reflected, initial value 0).
[[nodiscard]] std::uint8_t oneWireCrc8(std::span<const std::uint8_t> bytes);

// Bits above 47 of `serial` are dropped.
[[nodiscard]] OneWireId makeOneWireIdentifier(std::uint8_t family, std::uint64_t serial);

[[nodiscard]] std::uint64_t oneWireSerial(const OneWireId& identifier);

}  // namespace k5t
