#pragma once

#include <QString>

#include <cstddef>
#include <optional>

namespace k5t {

// The three firmware generations a card can be written for; the value is the card's
// `firmwareVersion` and selects the device image layout.
inline constexpr int kFirmwareGenerationCount = 3;

[[nodiscard]] QString firmwareGenerationText(int generation);
[[nodiscard]] std::size_t deviceImageLength(int generation);  // 0 for an unknown generation
[[nodiscard]] std::optional<int> generationOfImageLength(std::size_t length);

}  // namespace k5t
