#pragma once

#include "data/Card.h"

#include <QString>

#include <array>
#include <optional>
#include <vector>

class QComboBox;

// The subscribers of a console card (1 the responsible person, 2 the trusted person, up to 32),
// as the key table names them and as the key dialogs list them. The dialogs' list spells subscriber
// 1 differently from the table; both spellings are what installers know from the original program.
namespace k5t {

using PartitionKeys = std::array<KeyEntry, kKeysPerCard>;

inline constexpr int kSubscriberCount = 32;

[[nodiscard]] QString subscriberTableText(int subscriber);
[[nodiscard]] QString subscriberListText(int subscriber);

// Subscribers 1..32 in ascending order, without those that an installed key is registered to.
[[nodiscard]] std::vector<int> freeSubscribers(const PartitionKeys& keys);

// The number after "Абонент " at the start of a list item; nullopt when there is none.
[[nodiscard]] std::optional<int> subscriberOfListText(const QString& itemText);

// Puts the free subscribers into a key dialog's list and selects the first.
void fillSubscriberList(QComboBox& list, const PartitionKeys& keys);

// The subscriber of the selected item, as one byte of a key entry.
[[nodiscard]] std::uint8_t selectedSubscriber(const QComboBox& list);

}  // namespace k5t
