// Any bytes as one poll of the read: judged without reading or writing out of bounds, and a frame
// taken as good appends exactly its data.
#include "link/FTDI_Controller.h"
#include "link/ReadFrameJudgement.h"

#include <algorithm>
#include <array>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    // The first two bytes say how much of the image the read has already filled.
    const auto filled =
        static_cast<std::int32_t>((data[0] | data[1] << 8) % (k5t::kLinkBufferSize + 1));
    const std::span<const std::uint8_t> bytes(data + 2, size - 2);
    std::array<std::uint8_t, k5t::kAnswerPollSize> poll{};
    std::copy_n(bytes.begin(), std::min(bytes.size(), poll.size()), poll.begin());
    std::array<std::uint8_t, k5t::kLinkBufferSize> image{};
    std::int32_t received = filled;
    const k5t::FrameVerdict verdict =
        k5t::judgeReadFrame(poll, static_cast<std::uint32_t>(bytes.size()), image, received);
    if (verdict != k5t::FrameVerdict::Good) {
        if (received != filled)
            __builtin_trap();
        return 0;
    }
    const std::int32_t length = poll[1];
    if (received != filled + length || received > static_cast<std::int32_t>(image.size())
        || std::memcmp(image.data() + filled, poll.data() + 2, static_cast<std::size_t>(length))
               != 0)
        __builtin_trap();
    return 0;
}
