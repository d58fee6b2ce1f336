#pragma once

#include <QByteArray>

namespace k5t {

// What a factory-fresh emulated device holds before anything is written into it: a valid image of
// the given firmware generation (0, 1 or 2), the same on every run. Empty for an unknown
// generation.
[[nodiscard]] QByteArray sampleDeviceImage(int generation);

}  // namespace k5t
