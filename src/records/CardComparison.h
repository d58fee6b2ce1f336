#pragma once

#include "DeviceRecord.h"
#include "data/Card.h"
#include "data/CardFields.h"

#include <QString>

#include <vector>

namespace k5t {

struct FieldDifference {
    const FieldPart* part;
    QString cardText;    // how the card's value reads
    QString deviceText;  // how the device's value reads
};

// Where a card and what a device holds differ, part by part in the order of the field table: every
// part that both the card's firmware generation and the device's image carry, and the generation
// itself. Keys are compared by the code the device gets.
[[nodiscard]] std::vector<FieldDifference> compareWithDevice(const Card& card,
                                                             const DeviceRecord& device);

// Where two versions of a card differ, part by part in the order of the field table; `cardText`
// reads as in `older`, `deviceText` as in `newer`.
[[nodiscard]] std::vector<FieldDifference> compareVersions(const Card& older, const Card& newer);

}  // namespace k5t
