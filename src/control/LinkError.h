#pragma once

#include <cstdint>

namespace k5t {

// The worker's pending error. Open results and raw driver statuses share the same numbers, and the
// text is chosen by the number alone, whatever its source.
inline constexpr std::int32_t kLinkNoError = 0;
inline constexpr std::int32_t kLinkDriverError = 1;    // OPEN_DRIVER_ERROR, or a driver status 1
inline constexpr std::int32_t kLinkNoCable = 2;        // OPEN_NO_CABLE, or a driver status 2
inline constexpr std::int32_t kLinkSeveralCables = 3;  // a driver status 3
inline constexpr std::int32_t LINK_TIMEOUT = 54;

// What TakeResult hands to the window besides an answer code.
inline constexpr int RESULT_NONE = 254;
inline constexpr int RESULT_ERROR = 255;

}  // namespace k5t
