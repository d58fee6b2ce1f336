// Any bytes as an answer off the control link: parsed without overrun, and an answer taken carries
// the data length its code fixes.
#include "control/ControlPacket.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> received(data, size);
    const std::optional<k5t::t_ftdi_data> answer = k5t::parseAnswer(received);
    if (!answer)
        return 0;
    if (size < 3 || data[0] != 0xAD || answer->cmd != data[1])
        __builtin_trap();
    int expected = -1;
    switch (answer->cmd) {
    case 0:
    case 3: expected = 0; break;
    case 1: expected = 6; break;
    case 2: expected = 8; break;
    case 0xFF: expected = 1; break;
    default: __builtin_trap();
    }
    if (answer->data_len != expected || answer->attempts != 0 || answer->timeout_ms != 0)
        __builtin_trap();
    return 0;
}
