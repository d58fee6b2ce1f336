/*
 * Works out which adapter node the user lacks rights to, from the OWFS arguments and the USB
 * entries in sysfs. The arguments are split into tokens, which yield serial nodes directly and, if
 * USB is asked for, the nodes of matching adapters. The first candidate that exists but fails the
 * access check is the answer.
 */
#include "OwfsAccess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <unistd.h>

namespace k5t {

namespace {

// The DS2490 USB 1-Wire bridge, inside the DS9490R and most USB 1-Wire adapters.
const QString kDs2490Vendor = QStringLiteral("04fa");
const QString kDs2490Product = QStringLiteral("2490");

// An unreadable attribute gives an empty string; trimming removes the newline sysfs puts after a
// value.
QString attribute(const QString& device, const char* name)
{
    QFile file(device + QLatin1Char('/') + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).trimmed()
                                          : QString();
}

QStringList usbAdapterNodes(const OwfsDevicePaths& paths)
{
    QStringList nodes;
    const QDir devices(paths.usbDevices);
    for (const QString& name : devices.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString device = devices.filePath(name);
        // Entries for USB interfaces carry no idVendor, so they read as empty and drop out here.
        if (attribute(device, "idVendor") != kDs2490Vendor
            || attribute(device, "idProduct") != kDs2490Product)
            continue;
        // Bus and device numbers are padded to three digits: bus 1, device 12 gives
        // /dev/bus/usb/001/012.
        nodes.append(QStringLiteral("%1/%2/%3")
                         .arg(paths.usbNodes)
                         .arg(attribute(device, "busnum").toInt(), 3, 10, QLatin1Char('0'))
                         .arg(attribute(device, "devnum").toInt(), 3, 10, QLatin1Char('0')));
    }
    return nodes;
}

bool asksForUsb(const QString& token)
{
    // Prefix matching also accepts forms with a value attached, such as -u2 or --usb=all.
    return token.startsWith(QLatin1String("-u")) || token.startsWith(QLatin1String("--usb"));
}

// The serial nodes the arguments name: after -d or --device, joined to them, or on their own.
QStringList serialNodes(const QStringList& tokens)
{
    QStringList nodes;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const QString& token = tokens.at(i);
        if ((token == QLatin1String("-d") || token == QLatin1String("--device"))
            && i + 1 < tokens.size())
            nodes.append(tokens.at(++i));
        else if (token.startsWith(QLatin1String("--device=")))
            nodes.append(token.mid(9));
        else if (token.startsWith(QLatin1String("-d/")))
            nodes.append(token.mid(2));
        else if (token.startsWith(QLatin1Char('/')))
            nodes.append(token);
    }
    return nodes;
}

}  // namespace

bool mayReadAndWrite(const QString& path)
{
    // access() checks the real user ID, not the effective one.
    return ::access(QFile::encodeName(path).constData(), R_OK | W_OK) == 0;
}

std::optional<QString> owfsRefusedNode(const QString& arguments, const OwfsDevicePaths& paths,
                                       const NodeAccess& mayUse)
{
    const QStringList tokens = arguments.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QStringList candidates = serialNodes(tokens);
    if (std::any_of(tokens.begin(), tokens.end(), asksForUsb))
        candidates.append(usbAdapterNodes(paths));
    for (const QString& node : candidates) {
        // A missing node means an absent adapter, not a refusal, so it is passed over.
        if (QFileInfo::exists(node) && !mayUse(node))
            return node;
    }
    return std::nullopt;
}

}  // namespace k5t
