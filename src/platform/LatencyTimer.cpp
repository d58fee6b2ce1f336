/*
 * Reads and writes the usb-serial driver's latency attribute as decimal text. Both directions find
 * the file through the same path helper, and an empty path from it means that the port does not
 * exist.
 */
#include "LatencyTimer.h"

#include <QFile>
#include <QFileInfo>

namespace k5t {

namespace {

// The driver's attribute for the port's tty, found through the name the port's path resolves to.
QString latencyAttributePath(const QString& portPath, const QString& sysfsRoot)
{
    // Links are resolved first because sysfs knows only the kernel's name: a link to /dev/ttyUSB0
    // yields "ttyUSB0". A missing path resolves to an empty string.
    const QString portName = QFileInfo(portPath).canonicalFilePath().section(QLatin1Char('/'), -1);
    if (portName.isEmpty())
        return {};
    return sysfsRoot + QStringLiteral("/bus/usb-serial/devices/") + portName
           + QStringLiteral("/latency_timer");
}

}  // namespace

bool setUsbSerialLatencyTimer(const QString& portPath, int ms, const QString& sysfsRoot)
{
    const QString path = latencyAttributePath(portPath, sysfsRoot);
    if (path.isEmpty())
        return true;
    QFile attribute(path);
    if (!attribute.exists() || !QFileInfo(attribute).isWritable())
        return true;
    if (!attribute.open(QIODevice::WriteOnly))
        return true;
    const QByteArray value = QByteArray::number(ms) + '\n';
    return attribute.write(value) == value.size();
}

std::optional<int> usbSerialLatencyTimer(const QString& portPath, const QString& sysfsRoot)
{
    const QString path = latencyAttributePath(portPath, sysfsRoot);
    if (path.isEmpty())
        return std::nullopt;
    QFile attribute(path);
    if (!attribute.open(QIODevice::ReadOnly))
        return std::nullopt;
    bool isNumber = false;
    // Sixteen bytes are ample for the number and its newline: "16\n" is trimmed and gives 16,
    // while empty or non-numeric text clears isNumber.
    const int ms = attribute.read(16).trimmed().toInt(&isNumber);
    if (!isNumber || ms < 0 || ms > 255)
        return std::nullopt;
    return ms;
}

}  // namespace k5t
