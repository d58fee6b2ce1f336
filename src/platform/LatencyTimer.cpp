#include "LatencyTimer.h"

#include <QFile>
#include <QFileInfo>

namespace k5t {

bool setUsbSerialLatencyTimer(const QString& portPath, int ms, const QString& sysfsRoot)
{
    const QString portName = QFileInfo(portPath).canonicalFilePath().section(QLatin1Char('/'), -1);
    if (portName.isEmpty())
        return true;
    QFile attribute(sysfsRoot + QStringLiteral("/bus/usb-serial/devices/") + portName
                    + QStringLiteral("/latency_timer"));
    if (!attribute.exists() || !QFileInfo(attribute).isWritable())
        return true;
    if (!attribute.open(QIODevice::WriteOnly))
        return true;
    const QByteArray value = QByteArray::number(ms) + '\n';
    return attribute.write(value) == value.size();
}

}  // namespace k5t
