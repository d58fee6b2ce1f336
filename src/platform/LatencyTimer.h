#pragma once

#include <QString>

#include <optional>

namespace k5t {

// Sets the latency timer of an FTDI port through the Linux usb-serial driver's `latency_timer`
// attribute. A port without a writable attribute (a pseudo-terminal, another driver, no
// permission) has nothing to set, and that counts as done; false only when a write was refused.
[[nodiscard]] bool setUsbSerialLatencyTimer(const QString& portPath, int ms,
                                            const QString& sysfsRoot = QStringLiteral("/sys"));

// The latency timer in effect on a USB-serial port, in milliseconds, or nothing for a port that
// has none (a pseudo-terminal, a built-in serial port, a driver that keeps no such timer).
[[nodiscard]] std::optional<int> usbSerialLatencyTimer(
    const QString& portPath, const QString& sysfsRoot = QStringLiteral("/sys"));

}  // namespace k5t
