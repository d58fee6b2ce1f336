#pragma once

#include "KeySubscribers.h"

namespace k5t {

// What the key table needs of a key dialog (the reader one and the manual one): show it for the
// partition's keys, which it only reads, and, when it was accepted, the complete entry it made.
class KeyEntryDialog {
public:
    virtual ~KeyEntryDialog() = default;
    // QDialog::Accepted when resultEntry() holds a new entry; anything else stores nothing.
    [[nodiscard]] virtual int ShowModalFor(const PartitionKeys& keys) = 0;
    [[nodiscard]] virtual const KeyEntry& resultEntry() const = 0;
};

}  // namespace k5t
