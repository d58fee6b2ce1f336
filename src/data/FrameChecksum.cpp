/*
 * Keeps the low byte of the negated sum: 0x01, 0x02 give 0xFD.
 */
#include "FrameChecksum.h"

namespace k5t {

std::uint8_t FrameChecksum(std::span<const std::uint8_t> bytes)
{
    unsigned sum = 0;
    for (const std::uint8_t byte : bytes)
        sum -= byte;
    return static_cast<std::uint8_t>(sum & 0xFFU);
}

}  // namespace k5t
