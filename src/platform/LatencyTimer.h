#pragma once

#include <QString>

namespace k5t {

// Sets the latency timer of an FTDI port through the Linux usb-serial driver's `latency_timer`
// attribute. A port without a writable attribute (a pseudo-terminal, another driver, no
// permission) has nothing to set, and that counts as done; false only when a write was refused.
[[nodiscard]] bool setUsbSerialLatencyTimer(const QString& portPath, int ms,
                                            const QString& sysfsRoot = QStringLiteral("/sys"));

}  // namespace k5t
