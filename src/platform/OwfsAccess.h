#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace k5t {

// Where the system keeps what OWFS would open: USB devices and their nodes.
struct OwfsDevicePaths {
    QString usbDevices = QStringLiteral("/sys/bus/usb/devices");
    QString usbNodes = QStringLiteral("/dev/bus/usb");
};

// Whether this user may read and write the node at `path`.
using NodeAccess = std::function<bool(const QString& path)>;
[[nodiscard]] bool mayReadAndWrite(const QString& path);

// After OWFS would not start with `arguments`: the adapter node it was refused, when an adapter
// it was asked for is there but this user may not open it. That is a USB adapter of the DS2490
// kind (`-u`, `--usb`) or a serial adapter named by its node (`-d /dev/ttyUSB0`, `/dev/ttyS0`).
// None when nothing was refused: no such adapter, or an `owserver` on the network.
[[nodiscard]] std::optional<QString> owfsRefusedNode(const QString& arguments,
                                                     const OwfsDevicePaths& paths = {},
                                                     const NodeAccess& mayUse = mayReadAndWrite);

}  // namespace k5t
