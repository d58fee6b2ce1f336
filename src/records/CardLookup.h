#pragma once

#include "data/Card.h"

#include <QString>

#include <cstdint>
#include <span>

namespace k5t {

// The row (1-based) of the used card that a device belongs to: the same device code and card
// number. 0 when no card matches.
[[nodiscard]] int rowOfDeviceCard(std::span<const Card> cards, std::uint32_t deviceCode,
                                  const QString& cardNumber);

}  // namespace k5t
