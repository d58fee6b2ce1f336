#pragma once

#include "data/KeyEntryText.h"

class QComboBox;

namespace k5t {

// Puts the subscribers that `keys` leave free into a key dialog's list and selects the first.
void fillSubscriberList(QComboBox& list, const PartitionKeys& keys);

// The subscriber of the selected item, read back from its text, as one byte of a key entry.
[[nodiscard]] std::uint8_t selectedSubscriber(const QComboBox& list);

}  // namespace k5t
