#pragma once

#include <QString>

// What each output and buzzer profile does, shown under the output pages.
namespace k5t {

inline constexpr int kOutputProfileCount = 10;
inline constexpr int kBuzzerProfileCount = 3;

// Empty for an item outside the list.
[[nodiscard]] QString outputProfileText(int item);
[[nodiscard]] QString buzzerProfileText(int item);

}  // namespace k5t
