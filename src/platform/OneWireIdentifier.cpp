/*
 * Packs a family code and serial into the eight identifier bytes, computes their check byte and
 * unpacks the serial again.
 */
#include "OneWireIdentifier.h"

namespace k5t {

namespace {

constexpr std::size_t kSerialBytes = 6;

}  // namespace

// Works bit by bit, lowest bit first. The single byte 0x01 sets 0x8C on the first bit and ends as
// 0x5E after the other seven shifts; an empty span gives 0.
std::uint8_t oneWireCrc8(std::span<const std::uint8_t> bytes)
{
    std::uint8_t crc = 0;
    for (std::uint8_t byte : bytes) {
        for (int bit = 0; bit < 8; ++bit) {
            const bool mix = ((crc ^ byte) & 0x01) != 0;
            crc = static_cast<std::uint8_t>(crc >> 1);
            if (mix)
                crc ^= 0x8C;
            byte = static_cast<std::uint8_t>(byte >> 1);
        }
    }
    return crc;
}

OneWireId makeOneWireIdentifier(std::uint8_t family, std::uint64_t serial)
{
    OneWireId identifier{};
    identifier[0] = family;
    for (std::size_t i = 0; i < kSerialBytes; ++i)
        identifier[i + 1] = static_cast<std::uint8_t>(serial >> (8 * i));
    // Must come last, since the check covers the seven bytes filled in above.
    identifier[7] = oneWireCrc8(std::span(identifier).first<7>());
    return identifier;
}

std::uint64_t oneWireSerial(const OneWireId& identifier)
{
    std::uint64_t serial = 0;
    for (std::size_t i = 0; i < kSerialBytes; ++i)
        serial |= std::uint64_t{identifier[i + 1]} << (8 * i);
    return serial;
}

}  // namespace k5t
