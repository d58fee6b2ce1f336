#pragma once

#include <cstdint>
#include <span>

namespace k5t {

// Starts from 0 and subtracts every byte modulo 256, so a frame including its checksum sums to 0.
[[nodiscard]] std::uint8_t FrameChecksum(std::span<const std::uint8_t> bytes);

}  // namespace k5t
