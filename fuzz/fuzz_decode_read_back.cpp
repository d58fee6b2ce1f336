// Any bytes as an image read from a device: checked and decoded without crash or overrun.
#include "data/ReadBack.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> received(data, size);
    k5t::ReadBackRecord record{};
    int generation = k5t::kInitialReadBackGeneration;
    if (k5t::imageCrcMatches(received) && k5t::decodeReadBack(received, record, generation)) {
        if (generation < 0 || generation > 2)
            __builtin_trap();
    }
    return 0;
}
