/*
 * Sorts one poll into a verdict and copies data only after the checks have passed, so a rejected
 * frame leaves image and received unchanged.
 */
#include "ReadFrameJudgement.h"

#include "ProgrammingKeywords.h"
#include "data/FrameChecksum.h"

#include <algorithm>

namespace k5t {

FrameVerdict judgeReadFrame(std::span<const std::uint8_t> poll, std::uint32_t count,
                            std::span<std::uint8_t> image, std::int32_t& received)
{
    // The buffer needs 38 bytes: the largest n, 35, puts the checksum at index 37.
    if (poll.size() < Frame::LargestAccepted + Frame::Overhead || poll[0] != Frame::Start)
        return FrameVerdict::Ignored;
    // Tested before the general path, where a frame without data could pass as good.
    if (poll[1] == 0 && poll[2] == Frame::EndChecksum && count == Frame::Overhead)
        return FrameVerdict::End;
    const std::size_t size = poll[1];
    if (size > Frame::LargestAccepted)
        return FrameVerdict::Ignored;
    if (FrameChecksum(poll.first(size + 2)) != poll[size + 2])
        return FrameVerdict::Fault;
    if (received < 0 || static_cast<std::size_t>(received) + size > image.size())
        return FrameVerdict::Fault;
    std::copy_n(poll.begin() + 2, size, image.begin() + received);
    received += static_cast<std::int32_t>(size);
    return FrameVerdict::Good;
}

}  // namespace k5t
