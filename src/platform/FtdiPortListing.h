#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

namespace k5t {

// A USB-serial port that the serial cable backend offers as an FTDI device.
struct FtdiPort {
    QByteArray serialNumber;
    QString description;
    QString portPath;  // /dev/ttyUSB0 and the like
};

inline constexpr quint16 kFtdiVendorId = 0x0403;

// The attached USB-serial ports with FTDI's vendor id, in the order the system lists them.
[[nodiscard]] std::vector<FtdiPort> listFtdiPorts();

// A port named by the user instead of the listing: the one port, its path standing for its serial
// number; nothing when the path does not exist.
[[nodiscard]] std::vector<FtdiPort> explicitPortListing(const QString& portPath);

}  // namespace k5t
