#pragma once

#include <QString>

#include <optional>

namespace k5t {

// What the kernel tells about the USB device behind a serial port, read from sysfs.
struct UsbDeviceAttributes {
    quint16 vendorId = 0;
    quint16 productId = 0;
    QString serialNumber;  // empty when the device reports none
    QString product;       // the device's own description, empty when it reports none
};

// The USB device of the tty `portName` (ttyUSB0, ttyACM0) under `sysfsRoot` (/sys, or a fake tree
// in tests): the nearest directory above the tty's device that holds `idVendor`. Nothing when the
// port has no USB device there.
[[nodiscard]] std::optional<UsbDeviceAttributes> usbAttributesOfTty(const QString& sysfsRoot,
                                                                    const QString& portName);

}  // namespace k5t
