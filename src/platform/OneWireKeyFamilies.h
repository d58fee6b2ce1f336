#pragma once

#include <cstdint>

namespace k5t {

// Whether a 1-Wire device of this family code is a touch-memory key a person can hold to the
// reader: 0x01, the serial-number buttons (DS1990A), and 0x33, the protected buttons (DS1961S).
// Everything else on a bus is no key: an adapter's own ID chip (0x81), the phantom 0x00 that a
// noisy search reports, a thermometer or any other device fixed to the bus.
[[nodiscard]] constexpr bool isTouchMemoryKeyFamily(std::uint8_t family)
{
    return family == 0x01 || family == 0x33;
}

}  // namespace k5t
