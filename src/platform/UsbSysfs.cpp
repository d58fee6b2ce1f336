#include "UsbSysfs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace k5t {

namespace {

// ttyUSB ports sit one level below their USB interface, ttyACM ports are the interface itself;
// the USB device is the interface's parent. A few levels more cost nothing and stop at the root.
constexpr int kLevelsToSearch = 4;

QString attributeText(const QDir& device, const char* name)
{
    QFile file(device.filePath(QLatin1String(name)));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Attributes are one short line; a read of a few hundred bytes is all there is.
    return QString::fromUtf8(file.read(256)).trimmed();
}

std::optional<quint16> hexAttribute(const QDir& device, const char* name)
{
    bool ok = false;
    const uint value = attributeText(device, name).toUInt(&ok, 16);
    if (!ok || value > 0xFFFF)
        return std::nullopt;
    return static_cast<quint16>(value);
}

}  // namespace

std::optional<UsbDeviceAttributes> usbAttributesOfTty(const QString& sysfsRoot,
                                                      const QString& portName)
{
    if (portName.isEmpty() || portName.contains(QLatin1Char('/'))
        || portName.startsWith(QLatin1Char('.')))
        return std::nullopt;
    const QString link =
        QDir(sysfsRoot).filePath(QStringLiteral("class/tty/%1/device").arg(portName));
    const QString deviceDir = QFileInfo(link).canonicalFilePath();
    if (deviceDir.isEmpty())
        return std::nullopt;
    QDir dir(deviceDir);
    for (int level = 0; level < kLevelsToSearch; ++level) {
        if (dir.exists(QStringLiteral("idVendor"))) {
            const auto vendor = hexAttribute(dir, "idVendor");
            if (!vendor)
                return std::nullopt;
            return UsbDeviceAttributes{*vendor, hexAttribute(dir, "idProduct").value_or(0),
                                       attributeText(dir, "serial"), attributeText(dir, "product")};
        }
        if (!dir.cdUp())
            break;
    }
    return std::nullopt;
}

}  // namespace k5t
