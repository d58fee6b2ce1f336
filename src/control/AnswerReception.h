#pragma once

#include "platform/D2xx.h"

#include <atomic>
#include <cstdint>
#include <span>

namespace k5t {

struct ReceivedAnswer {
    std::size_t count = 0;   // bytes placed at the start of the buffer
    FtStatus status = FtOk;  // of the last driver call made
};

// Reads one answer off the control link a byte at a time. It returns at once when nothing is
// waiting; otherwise it reads until the answer's full length for its code, until the third empty
// read in all (each waits the cable's read timeout), or until the link is stopped. An empty read
// ends it early, except for answers with codes 20 to 23, which the device sends with a pause
// before their last byte.
[[nodiscard]] ReceivedAnswer receiveAnswer(D2xx& driver, FtHandle handle,
                                           const std::atomic<bool>& running,
                                           std::span<std::uint8_t> buffer);

}  // namespace k5t
