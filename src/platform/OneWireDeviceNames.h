#pragma once

#include "data/KeyCode.h"

#include <QString>

#include <optional>

namespace k5t {

// How the two 1-Wire stacks of Linux name a device, and the identifier each name stands for. The
// same key DS1990A with serial 0x00001A2B3C4D is
//   `01-00001a2b3c4d` to the kernel: family, a dash, the 48-bit serial most significant first;
//   `01.4D3C2B1A0000` to OWFS: family, a dot, the serial bytes in the order they travel the wire.
// Neither name carries the check byte; it is computed.
[[nodiscard]] std::optional<OneWireId> identifierFromKernelName(const QString& name);
[[nodiscard]] std::optional<OneWireId> identifierFromOwfsName(const QString& name);

}  // namespace k5t
