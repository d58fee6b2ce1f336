/*
 * Builds the list of FTDI ports in two steps: the system's listing is copied into plain records,
 * which are then completed from sysfs where needed and filtered by vendor id. The filter takes its
 * records and sysfs root as arguments, so it runs without real hardware. A port path given
 * explicitly bypasses both steps.
 */
#include "FtdiPortListing.h"

#include "UsbSysfs.h"

#include <QFileInfo>
#include <QSerialPortInfo>

namespace k5t {

namespace {

bool isUsbSerialName(const QString& portName)
{
    return portName.startsWith(QLatin1String("ttyUSB"))
           || portName.startsWith(QLatin1String("ttyACM"));
}

// The listing's own vendor and serial where it has them, otherwise the kernel's.
ListedSerialPort withSysfsFallback(ListedSerialPort port, const QString& sysfsRoot)
{
    // A port that already has a vendor is returned as it is, even if its serial number is empty.
    if (port.vendorId || !isUsbSerialName(port.portName))
        return port;
    if (const auto usb = usbAttributesOfTty(sysfsRoot, port.portName)) {
        port.vendorId = usb->vendorId;
        if (port.serialNumber.isEmpty())
            port.serialNumber = usb->serialNumber;
        if (port.description.isEmpty())
            port.description = usb->product;
    }
    return port;
}

}  // namespace

std::vector<FtdiPort> ftdiPortsAmong(const std::vector<ListedSerialPort>& listed,
                                     const QString& sysfsRoot)
{
    std::vector<FtdiPort> ports;
    for (const ListedSerialPort& each : listed) {
        const ListedSerialPort port = withSysfsFallback(each, sysfsRoot);
        // An empty optional compares unequal to the id, so a port whose vendor is still unknown is
        // dropped here too.
        if (port.vendorId != kFtdiVendorId)
            continue;
        ports.push_back({port.serialNumber.toLatin1(), port.description, port.portPath});
    }
    return ports;
}

std::vector<FtdiPort> listFtdiPorts()
{
    std::vector<ListedSerialPort> listed;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        std::optional<quint16> vendor;
        // Left empty rather than 0 when unknown, since emptiness is what triggers the sysfs
        // lookup.
        if (info.hasVendorIdentifier())
            vendor = info.vendorIdentifier();
        listed.push_back({info.portName(), info.systemLocation(), vendor, info.serialNumber(),
                          info.description()});
    }
    return ftdiPortsAmong(listed, QStringLiteral("/sys"));
}

std::vector<FtdiPort> explicitPortListing(const QString& portPath)
{
    if (!QFileInfo::exists(portPath))
        return {};
    return {{portPath.toLocal8Bit(), QStringLiteral("Последовательный порт"), portPath}};
}

}  // namespace k5t
