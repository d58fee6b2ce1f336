#pragma once

#include <cstdint>
#include <span>

namespace k5t {

enum class FrameVerdict {
    Ignored,
    Good,
    End,
    Fault
};

// Judges the bytes of one poll during the read: `poll` is the poll's buffer (bytes that did not
// arrive read as zero, so a frame split across two polls fails its checksum), `count` the number of
// bytes the poll reported. A good frame's data are appended to `image` at `received`, which grows
// by their number; a frame that would pass the end of `image` is a fault. `poll` holds at least the
// largest accepted frame.
[[nodiscard]] FrameVerdict judgeReadFrame(std::span<const std::uint8_t> poll, std::uint32_t count,
                                          std::span<std::uint8_t> image, std::int32_t& received);

}  // namespace k5t
