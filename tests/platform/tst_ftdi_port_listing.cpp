// Cable listing where udev's database is empty: the kernel's sysfs still names the USB device.
#include "platform/FtdiPortListing.h"
#include "platform/UsbSysfs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace k5t;

namespace {

// A sysfs tree laid out as the kernel lays it out: /class/tty/NAME/device links to the port's
// device, which lies below its USB interface, whose parent is the USB device with its attributes.
class FakeSysfs {
public:
    // A ttyUSB port sits below the interface; a ttyACM port is the interface itself.
    void addUsbTty(const QString& name, const QByteArray& vendor, const QByteArray& serial,
                   const QByteArray& product)
    {
        const QString device = QStringLiteral("devices/pci0000:00/usb1/1-%1").arg(++m_devices);
        const QString interface = device + QStringLiteral("/1-%1:1.0").arg(m_devices);
        const QString portDevice = name.startsWith(QLatin1String("ttyUSB"))
                                       ? interface + QLatin1Char('/') + name
                                       : interface;
        QDir root(m_dir.path());
        root.mkpath(portDevice + QStringLiteral("/tty/") + name);
        writeAttribute(device, "idVendor", vendor);
        writeAttribute(device, "idProduct", "6001");
        if (!serial.isEmpty())
            writeAttribute(device, "serial", serial);
        writeAttribute(device, "product", product);
        root.mkpath(QStringLiteral("class/tty/") + name);
        QFile::link(QStringLiteral("../../../") + portDevice,
                    root.filePath(QStringLiteral("class/tty/%1/device").arg(name)));
    }
    // A port with no USB device behind it, as ttyS0 is.
    void addPlainTty(const QString& name)
    {
        QDir root(m_dir.path());
        root.mkpath(QStringLiteral("devices/platform/serial8250/tty/") + name);
        root.mkpath(QStringLiteral("class/tty/") + name);
        QFile::link(QStringLiteral("../../../devices/platform/serial8250"),
                    root.filePath(QStringLiteral("class/tty/%1/device").arg(name)));
    }
    [[nodiscard]] QString root() const { return m_dir.path(); }

private:
    void writeAttribute(const QString& device, const char* name, const QByteArray& value)
    {
        QFile file(QDir(m_dir.path()).filePath(device + QLatin1Char('/') + QLatin1String(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(value + '\n');  // the kernel ends each attribute with a line feed
    }

    QTemporaryDir m_dir;
    int m_devices = 0;
};

ListedSerialPort withoutUdev(const QString& name)
{
    return {name, QStringLiteral("/dev/") + name, std::nullopt, {}, {}};
}

}  // namespace

class FtdiPortListingTest : public QObject {
    Q_OBJECT

private slots:
    void portsWithoutUdevAreLookedUpInSysfs()
    {
        FakeSysfs sysfs;
        sysfs.addUsbTty(QStringLiteral("ttyUSB0"), "0403", "A50285BI", "FT232R USB UART");
        sysfs.addUsbTty(QStringLiteral("ttyUSB1"), "10c4", "0001", "CP2102 USB to UART");
        sysfs.addUsbTty(QStringLiteral("ttyACM0"), "0403", "FTACM01", "FT X-Series");
        sysfs.addPlainTty(QStringLiteral("ttyS0"));

        const std::vector<FtdiPort> ports = ftdiPortsAmong(
            {withoutUdev(QStringLiteral("ttyS0")), withoutUdev(QStringLiteral("ttyUSB1")),
             withoutUdev(QStringLiteral("ttyUSB0")), withoutUdev(QStringLiteral("ttyACM0")),
             withoutUdev(QStringLiteral("ttyUSB7"))},  // gone from sysfs meanwhile
            sysfs.root());

        QCOMPARE(ports.size(), std::size_t{2});
        QCOMPARE(ports[0].serialNumber, QByteArray("A50285BI"));
        QCOMPARE(ports[0].description, QStringLiteral("FT232R USB UART"));
        QCOMPARE(ports[0].portPath, QStringLiteral("/dev/ttyUSB0"));
        QCOMPARE(ports[1].serialNumber, QByteArray("FTACM01"));
        QCOMPARE(ports[1].portPath, QStringLiteral("/dev/ttyACM0"));
    }

    // Where udev answers, its word stands; sysfs is not read.
    void udevsVendorAndSerialStand()
    {
        FakeSysfs sysfs;
        sysfs.addUsbTty(QStringLiteral("ttyUSB0"), "0403", "FROMSYSFS", "sysfs");
        sysfs.addUsbTty(QStringLiteral("ttyUSB1"), "0403", "FROMSYSFS1", "sysfs");
        const std::vector<FtdiPort> ports =
            ftdiPortsAmong({{QStringLiteral("ttyUSB0"), QStringLiteral("/dev/ttyUSB0"),
                             kFtdiVendorId, QStringLiteral("FROMUDEV"), QStringLiteral("udev")},
                            {QStringLiteral("ttyUSB1"), QStringLiteral("/dev/ttyUSB1"),
                             quint16{0x10c4}, QStringLiteral("X"), QStringLiteral("CP2102")}},
                           sysfs.root());
        QCOMPARE(ports.size(), std::size_t{1});
        QCOMPARE(ports[0].serialNumber, QByteArray("FROMUDEV"));
        QCOMPARE(ports[0].description, QStringLiteral("udev"));
    }

    void usbAttributesAreReadFromTheDeviceAboveThePort()
    {
        FakeSysfs sysfs;
        sysfs.addUsbTty(QStringLiteral("ttyUSB0"), "0403", {}, "FT232R USB UART");
        const auto usb = usbAttributesOfTty(sysfs.root(), QStringLiteral("ttyUSB0"));
        QVERIFY(usb.has_value());
        QCOMPARE(usb->vendorId, quint16{0x0403});
        QCOMPARE(usb->productId, quint16{0x6001});
        QCOMPARE(usb->serialNumber, QString());  // a device without a serial number
        QVERIFY(!usbAttributesOfTty(sysfs.root(), QStringLiteral("../ttyUSB0")));
        QVERIFY(!usbAttributesOfTty(sysfs.root(), QStringLiteral("ttyUSB9")));
    }
};

QTEST_GUILESS_MAIN(FtdiPortListingTest)
#include "tst_ftdi_port_listing.moc"
