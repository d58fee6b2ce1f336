#pragma once

#include "Card.h"

#include <QDateTime>

#include <cstdint>

namespace k5t {

// What a successful programming changes in the card: when, the previous identifier and the new one.
void stampProgrammedCard(Card& card, std::uint16_t imageCrc, const QDateTime& now);

}  // namespace k5t
