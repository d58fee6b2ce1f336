/*
 * Computes the CRC a byte at a time from a 256-entry table built at compile time.
 */
#include "Crc16.h"

#include <array>

namespace k5t {

namespace {

// 0x1021 with its 16 bits in reverse order, to suit the right shifts below.
constexpr std::uint16_t kReflectedPolynomial = 0x8408;

constexpr std::array<std::uint16_t, 256> makeTable()
{
    std::array<std::uint16_t, 256> table{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        unsigned crc = byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1U) ? (crc >> 1) ^ kReflectedPolynomial : crc >> 1;
        table[byte] = static_cast<std::uint16_t>(crc);
    }
    return table;
}

constexpr auto kTable = makeTable();

}  // namespace

std::uint16_t crc16(std::span<const std::uint8_t> bytes)
{
    unsigned crc = 0;
    // An empty span leaves the initial 0.
    for (const std::uint8_t byte : bytes)
        crc = (crc >> 8) ^ kTable[(crc ^ byte) & 0xFFU];
    return static_cast<std::uint16_t>(crc);
}

}  // namespace k5t
