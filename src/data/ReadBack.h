#pragma once

#include "FirmwareGeneration.h"

#include <array>
#include <cstdint>
#include <span>

// Whatever layout a device stores, its image is brought into the newest (387-byte) layout.
namespace k5t {

inline constexpr std::size_t kReadBackRecordSize = 387;
using ReadBackRecord = std::array<std::uint8_t, kReadBackRecordSize>;

// The generation found by the last successful decoding; the newest until the first.
inline constexpr int kInitialReadBackGeneration = generationNumber(kNewestGeneration);

// True when `received` is a 301-, 342- or 387-byte image: `record` then holds it in the newest
// layout (fields the layout lacks are zero) and `generation` its firmware generation. Otherwise
// neither is touched. The caller checks the CRC first.
[[nodiscard]] bool decodeReadBack(std::span<const std::uint8_t> received, ReadBackRecord& record,
                                  int& generation);

// True when the CRC-16 over the whole image, its stored CRC included, is 0.
[[nodiscard]] bool imageCrcMatches(std::span<const std::uint8_t> received);

}  // namespace k5t
