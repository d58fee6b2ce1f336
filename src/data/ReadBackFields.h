#pragma once

#include "Card.h"
#include "ReadBack.h"

#include <array>
#include <cstdint>
#include <span>

// The parts of a read-back record by name. The record holds the device's image in the newest
// layout: the card's leading bytes, with the card number and the programming stamp written over
// its header, then the key codes, two random bytes and the CRC.
namespace k5t {

namespace ReadBackOffset {
inline constexpr std::size_t CardNumber = 0;
inline constexpr std::size_t CardNumberWidth = 11;
inline constexpr std::size_t Stamp = 12;
inline constexpr std::size_t CardFieldsBegin = 18;
inline constexpr std::size_t CardFieldsEnd = 347;  // the image copies the card up to here
inline constexpr std::size_t KeyCodes = 347;
inline constexpr std::size_t Crc = 385;
}  // namespace ReadBackOffset

static_assert(offsetof(Card, deviceCode) == ReadBackOffset::CardFieldsBegin);
static_assert(offsetof(Card, reserveFlags) + 1 == ReadBackOffset::CardFieldsEnd);
static_assert(ReadBackOffset::KeyCodes + kKeysPerCard * 6 + 2 == ReadBackOffset::Crc);
static_assert(ReadBackOffset::Crc + 2 == kReadBackRecordSize);

// When the device was programmed, as the device keeps it.
struct ReadBackStamp {
    std::uint8_t day;
    std::uint8_t month;
    std::uint8_t yearsSince2000;
    std::uint8_t hour;
    std::uint8_t minute;
    std::uint8_t second;
};

using KeyCodeBytes = std::array<std::uint8_t, 6>;

// A card whose bytes up to `reserveFlags` are the record's, header included; the fields the
// device does not keep are zero.
[[nodiscard]] Card readBackCardFields(const ReadBackRecord& record);
[[nodiscard]] std::span<const char, ReadBackOffset::CardNumberWidth> readBackCardNumber(
    const ReadBackRecord& record);
[[nodiscard]] ReadBackStamp readBackStamp(const ReadBackRecord& record);
[[nodiscard]] std::array<KeyCodeBytes, kKeysPerCard> readBackKeyCodes(const ReadBackRecord& record);
// The image's CRC, which the device shows as its programming identifier.
[[nodiscard]] std::uint16_t readBackCrc(const ReadBackRecord& record);

}  // namespace k5t
