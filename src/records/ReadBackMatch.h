#pragma once

#include "CardComparison.h"

#include <QString>

#include <span>
#include <vector>

namespace k5t {

// What a read-back view says about the device against its card: the card with the same device
// code and card number, the parts that differ and the one line that sums it up.
struct ReadBackMatch {
    int row = 0;  // 0 when no card matches
    std::vector<FieldDifference> differences;
    QString status;  // "Совпадает с карточкой строки N", "Отличий от карточки строки N: K", ...
};

[[nodiscard]] ReadBackMatch matchReadBack(std::span<const Card> cards, const DeviceRecord& device);

}  // namespace k5t
