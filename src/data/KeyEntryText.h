#pragma once

#include "Card.h"

#include <QString>

#include <array>
#include <optional>
#include <vector>

// How the keys of partition 1 read to the installer: the subscribers of a console card (1 the
// responsible person, 2 the trusted person, up to 32) and the state of a key entry. The key
// dialogs' list spells subscriber 1 differently from the key table; both spellings are the ones
// installers know.
namespace k5t {

using PartitionKeys = std::array<KeyEntry, kKeysPerCard>;

inline constexpr int kSubscriberCount = 32;

[[nodiscard]] QString subscriberTableText(int subscriber);
[[nodiscard]] QString subscriberListText(int subscriber);

// Subscribers 1..32 in ascending order, without those that an installed key is registered to.
[[nodiscard]] std::vector<int> freeSubscribers(const PartitionKeys& keys);

// The number after "Абонент " at the start of a list item; nullopt when there is none.
[[nodiscard]] std::optional<int> subscriberOfListText(const QString& itemText);

// "Установлен (aa bb cc dd ee ff )" or "Свободно".
[[nodiscard]] QString keyStateText(const KeyEntry& entry);

// The entry date as date-and-time text, or "---" for an entry never set.
[[nodiscard]] QString keyEnteredText(const KeyEntry& entry);

}  // namespace k5t
