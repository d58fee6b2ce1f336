#pragma once

#include "Card.h"

#include <QDateTime>
#include <QRandomGenerator>

#include <array>
#include <cstdint>
#include <span>

// The configuration block the device stores: a copy of the card's first bytes with the card number,
// the programming stamp, the key codes, two random bytes and a CRC-16 at the end.
namespace k5t {

inline constexpr std::size_t kMaxImageLength = 387;
using ImageBuffer = std::array<std::uint8_t, kMaxImageLength>;

namespace ImageOffset {
inline constexpr std::size_t CardNumber = 0;
inline constexpr std::size_t CardNumberWidth = 11;
inline constexpr std::size_t HeaderByte11 = 11;
inline constexpr std::size_t Stamp = 12;
inline constexpr std::size_t HeaderEnd = 18;
inline constexpr std::size_t KeyCodesV2 = 347;
inline constexpr std::size_t KeyCodesV1 = 302;
inline constexpr std::size_t KeyCodesWidth = 36;
}  // namespace ImageOffset

// Builds the image of `card` for firmware generation `version` into `out`, stamped with `now`
// and made unique with two bytes from `random`. Returns the length (387, 342 or 301), or 0 without
// touching anything when the version is unknown or `out` is shorter than 387 bytes.
[[nodiscard]] std::size_t encodeDeviceImage(const Card& card, std::span<std::uint8_t> out,
                                            std::uint16_t& crc, int version, const QDateTime& now,
                                            QRandomGenerator& random);

}  // namespace k5t
