#include "FtdiPortListing.h"

#include <QFileInfo>
#include <QSerialPortInfo>

namespace k5t {

std::vector<FtdiPort> listFtdiPorts()
{
    std::vector<FtdiPort> ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        if (!info.hasVendorIdentifier() || info.vendorIdentifier() != kFtdiVendorId)
            continue;
        ports.push_back(
            {info.serialNumber().toLatin1(), info.description(), info.systemLocation()});
    }
    return ports;
}

std::vector<FtdiPort> explicitPortListing(const QString& portPath)
{
    if (!QFileInfo::exists(portPath))
        return {};
    return {{portPath.toLocal8Bit(), QStringLiteral("Последовательный порт"), portPath}};
}

}  // namespace k5t
