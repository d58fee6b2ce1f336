#pragma once

#include <QString>

#include <cstdint>

namespace k5t {

// The device's own error codes come in threes; the code modulo 3 picks the text.
[[nodiscard]] QString deviceErrorText(std::uint8_t errorCode);

// What the window logs for a worker error, or an empty text when that error is not worth a line.
// The missing cable is news only while the user waits for something.
[[nodiscard]] QString linkErrorText(std::int32_t linkError, bool commandsPending,
                                    std::uint8_t commandInFlight);

}  // namespace k5t
