#pragma once

#include "data/ReadBack.h"

#include <QByteArray>

#include <optional>

namespace k5t {

// What a device holds, in the newest layout, and the firmware generation of its own layout.
struct DeviceRecord {
    ReadBackRecord record{};
    int generation = 2;
};

// A device image of any of the three lengths whose CRC checks, or a 387-byte record saved from a
// read-back (whose CRC is that of the device's own image, of whatever generation); nothing for
// anything else.
[[nodiscard]] std::optional<DeviceRecord> deviceRecordOf(const QByteArray& bytes);

}  // namespace k5t
