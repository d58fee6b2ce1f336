#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace k5t {

// A USB-serial port that the serial cable backend offers as an FTDI device.
struct FtdiPort {
    QByteArray serialNumber;
    QString description;
    QString portPath;  // /dev/ttyUSB0 and the like
};

// A serial port as the system's port listing reports it. Vendor and serial come from udev's
// database, which is empty where no udev daemon runs (containers, minimal systems).
struct ListedSerialPort {
    QString portName;  // ttyUSB0
    QString portPath;  // /dev/ttyUSB0
    std::optional<quint16> vendorId;
    QString serialNumber;
    QString description;
};

inline constexpr quint16 kFtdiVendorId = 0x0403;

// The attached USB-serial ports with FTDI's vendor id, in the order the system lists them.
[[nodiscard]] std::vector<FtdiPort> listFtdiPorts();

// The FTDI ports among `listed`. A ttyUSB or ttyACM port listed without a vendor is looked up in
// sysfs under `sysfsRoot`, where the kernel itself names its USB device's vendor and serial.
[[nodiscard]] std::vector<FtdiPort> ftdiPortsAmong(const std::vector<ListedSerialPort>& listed,
                                                   const QString& sysfsRoot);

// A port named by the user instead of the listing: the one port, its path standing for its serial
// number; nothing when the path does not exist.
[[nodiscard]] std::vector<FtdiPort> explicitPortListing(const QString& portPath);

}  // namespace k5t
