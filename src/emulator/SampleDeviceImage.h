#pragma once

#include <QByteArray>

#include <array>
#include <cstdint>

namespace k5t {

// What a factory-fresh emulated device holds before anything is written into it: a valid image of
// the given firmware generation (0, 1 or 2), the same on every run. Empty for an unknown
// generation.
[[nodiscard]] QByteArray sampleDeviceImage(int generation);
// The firmware version such a device tells: one that lies in the given generation's range, so a
// reading shows a version that agrees with the layout of the image it returns.
[[nodiscard]] std::array<std::uint8_t, 3> sampleFirmwareVersion(int generation);

}  // namespace k5t
