/*
 * Runs the OWFS-backed reader against OWFS's fake adapter, and checks the helpers around it:
 * turning device names into identifiers, and finding the device node that access was refused to.
 * The reader tests follow one path, from listing or opening a port through a blocking read to the
 * close. That close matters beyond the single test, because OWFS state belongs to the process and
 * the next reader needs it released. The refused-node test needs no OWFS session; it builds a
 * small tree of USB attributes and nodes in a temporary directory and passes in the access check.
 */
#include "platform/OneWireDeviceNames.h"
#include "platform/OneWireOwfs.h"
#include "platform/OwfsAccess.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <future>

using namespace k5t;

namespace {

// The pause between looks and their number, which together bound how long a read searches: about 2
// ms here, so a bus without a key answers kOneWireNoKey almost at once. The stop test uses 60 s
// times 1000 instead, some 16 hours.
constexpr OneWirePollTiming kQuickReads{std::chrono::milliseconds(1), 2};

QByteArray bytesOf(const OneWireId& id)
{
    return QByteArray(reinterpret_cast<const char*>(id.data()), static_cast<qsizetype>(id.size()));
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    // QFile creates no directories, so the path is made first. An empty array leaves an empty
    // file, which is enough for a device node that merely has to exist.
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

}  // namespace

// Through the real OWFS library and its fake adapter, which lists the devices it is given (a
// family alone gets a serial of OWFS's choosing) and never changes: touching and removing keys
// stay the emulated reader's part.
class TestOneWireOwfs : public QObject {
    Q_OBJECT

private slots:
    void readReportsOnlyKeys_data()
    {
        QTest::addColumn<QString>("fakeBus");
        QTest::addColumn<int>("family");    // of the key read; -1 for "no key"
        QTest::addColumn<QString>("name");  // when OWFS was given the key's serial

        QTest::newRow("adapter chip alone") << "81" << -1 << QString();
        // The mixed rows put the key both before and after the other device, so a reader that
        // simply took the first or the last entry would fail one of them.
        QTest::newRow("adapter chip and a key")
            << "01.4D3C2B1A0000,81" << 0x01 << "01.4D3C2B1A0000";
        QTest::newRow("phantom and a key") << "00,01.4D3C2B1A0000" << 0x01 << "01.4D3C2B1A0000";
        QTest::newRow("protected key and a thermometer") << "33,10" << 0x33 << QString();
        QTest::newRow("thermometer and a key") << "10,33.0C0D0E0F0000" << 0x33 << "33.0C0D0E0F0000";
        QTest::newRow("thermometer alone") << "10" << -1 << QString();
    }

    void readReportsOnlyKeys()
    {
        QFETCH(QString, fakeBus);
        QFETCH(int, family);
        QFETCH(QString, name);

        OwfsOneWire reader(QStringLiteral("--fake ") + fakeBus, kQuickReads);
        QCOMPARE(reader.Enum1WirePorts(), 1);
        const std::int32_t handle = reader.Open1WirePort(0);
        QVERIFY(handle >= 0);
        OneWireId read{};
        const std::int32_t result = reader.Read1WireBlocking(handle, read);
        // Closed before any comparison, since a failing QCOMPARE returns at once and would leave
        // the port open while the next row wants OWFS.
        reader.Close1WirePort(handle);
        if (family < 0) {
            QCOMPARE(result, kOneWireNoKey);
            return;
        }
        QCOMPARE(result, kOneWireKeyRead);
        QCOMPARE(int(read[0]), family);
        if (!name.isEmpty())
            QCOMPARE(bytesOf(read).toHex(), bytesOf(*identifierFromOwfsName(name)).toHex());
    }

    // The kernel and OWFS name one key differently; both names, and what OWFS reads, give one
    // identifier, and so one code. The check byte is the one OWFS reports in the key's `address`.
    void oneKeyBothNamesOneCode()
    {
        // Family 01, six serial bytes lowest first, then check byte 63. The kernel's name writes
        // the serial highest byte first, so 00001a2b3c4d has to be reversed to 4d3c2b1a0000, the
        // order OWFS already uses. Neither name holds the check byte, so it must be computed.
        const QByteArray expected = QByteArray::fromHex("014d3c2b1a000063");
        QCOMPARE(bytesOf(*identifierFromKernelName(QStringLiteral("01-00001a2b3c4d"))).toHex(),
                 expected.toHex());
        QCOMPARE(bytesOf(*identifierFromOwfsName(QStringLiteral("01.4D3C2B1A0000"))).toHex(),
                 expected.toHex());

        OwfsOneWire reader(QStringLiteral("--fake 01.4D3C2B1A0000,81"), kQuickReads);
        QCOMPARE(reader.Enum1WirePorts(), 1);
        const std::int32_t handle = reader.Open1WirePort(0);
        OneWireId read{};
        QCOMPARE(reader.Read1WireBlocking(handle, read), kOneWireKeyRead);
        reader.Close1WirePort(handle);
        QCOMPARE(bytesOf(read).toHex(), expected.toHex());
        const KeyCode code = keyCodeFromOneWireId(read);
        // Both texts show the same six bytes: upper case without blanks for typing, lower case
        // with a blank after each byte, the last one included, for display.
        QCOMPARE(keyCodeTypedText(code), QStringLiteral("0001512C784D"));
        QCOMPARE(keyCodeDisplayText(code), QStringLiteral("00 01 51 2c 78 4d "));
    }

    void onlyWellFormedNamesGiveAnIdentifier_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("kernelName");
        QTest::addColumn<bool>("owfsName");
        QTest::newRow("kernel name") << "01-00001a2b3c4d" << true << false;
        QTest::newRow("OWFS name") << "01.4D3C2B1A0000" << false << true;
        QTest::newRow("serial too short") << "01-0001b81c" << false << false;
        QTest::newRow("OWFS directory") << "bus.0" << false << false;
        QTest::newRow("not hexadecimal") << "01-00001a2b3c4g" << false << false;
        // The part after the dash still has twelve characters, so a length check alone lets it
        // through, and number parsers that skip leading blanks would accept it too.
        QTest::newRow("blank inside") << "01- 0001a2b3c4d" << false << false;
    }

    void onlyWellFormedNamesGiveAnIdentifier()
    {
        QFETCH(QString, name);
        QFETCH(bool, kernelName);
        QFETCH(bool, owfsName);
        QCOMPARE(identifierFromKernelName(name).has_value(), kernelName);
        QCOMPARE(identifierFromOwfsName(name).has_value(), owfsName);
    }

    // OWFS keeps one state per process: one reader at a time owns it, and a second one finds no
    // reader until the first has closed its port.
    void oneSessionPerProcess()
    {
        OwfsOneWire first(QStringLiteral("--fake 01.4D3C2B1A0000"), kQuickReads);
        OwfsOneWire second(QStringLiteral("--fake 81"), kQuickReads);
        QCOMPARE(first.Enum1WirePorts(), 1);
        const std::int32_t handle = first.Open1WirePort(0);
        QCOMPARE(second.Enum1WirePorts(), 0);
        QVERIFY(second.Open1WirePort(0) < 0);
        first.Close1WirePort(handle);

        QCOMPARE(second.Enum1WirePorts(), 1);
        const std::int32_t secondHandle = second.Open1WirePort(0);
        OneWireId read{};
        // The first reader's bus held a key and this one has the adapter chip alone, so "no key"
        // shows that OWFS was started anew with the second reader's arguments.
        QCOMPARE(second.Read1WireBlocking(secondHandle, read), kOneWireNoKey);
        second.Close1WirePort(secondHandle);
    }

    void noAdapterAndBadHandles()
    {
        OwfsOneWire missing(QStringLiteral("--no-such-option"), kQuickReads);
        QCOMPARE(missing.Enum1WirePorts(), 0);
        QCOMPARE(missing.Open1WirePort(0), -1);
        // A start that fails for a bad option is not a refused access, so no path may be named.
        QVERIFY(missing.deniedAccessPath().isEmpty());

        OwfsOneWire reader(QStringLiteral("--fake 81"), kQuickReads);
        // No Enum1WirePorts call comes before this, so opening must start OWFS by itself. The
        // refused port number must not spoil the valid open that follows.
        QCOMPARE(reader.Open1WirePort(1), -1);
        const std::int32_t handle = reader.Open1WirePort(0);
        OneWireId read{};
        QCOMPARE(reader.Read1WireBlocking(handle + 1, read), kOneWireBadHandle);
        QCOMPARE(reader.Close1WirePort(handle), 0);
        // A handle ends with its first close; a second close is reported instead of being taken
        // for a success.
        QCOMPARE(reader.Close1WirePort(handle), kOneWireBadHandle);
    }

    void stopEndsAPendingRead()
    {
        // Without the stop this read would look for a key for hours.
        OwfsOneWire reader(QStringLiteral("--fake 81"), {std::chrono::milliseconds(60'000), 1000});
        const std::int32_t handle = reader.Open1WirePort(0);
        auto pending = std::async(std::launch::async, [&] {
            OneWireId read{};
            return reader.Read1WireBlocking(handle, read);
        });
        // Nothing waits for the other thread to enter its read, so the stop may come first. The
        // result must be the same in both orders, which means a stop given between open and read
        // has to be remembered.
        reader.StopAll1WireOperations();
        QCOMPARE(pending.get(), kOneWireStopped);
        reader.Close1WirePort(handle);
    }

    // Which adapter node OWFS was refused, over a fake sysfs tree of USB devices; every node that
    // exists counts as refused unless the row says otherwise.
    void refusedNodeIsNamed_data()
    {
        QTest::addColumn<QString>("arguments");
        QTest::addColumn<bool>("nodeUsable");
        QTest::addColumn<QString>("refused");  // relative to the fake /dev; empty for none

        QTest::newRow("USB adapter refused") << "-u" << false << "bus/usb/001/004";
        QTest::newRow("USB adapter by number") << "--usb=1" << false << "bus/usb/001/004";
        QTest::newRow("USB adapter usable") << "-u" << true << QString();
        QTest::newRow("serial adapter refused") << "-d DEV/ttyUSB0" << false << "ttyUSB0";
        QTest::newRow("serial adapter, long option")
            << "--device=DEV/ttyUSB0" << false << "ttyUSB0";
        QTest::newRow("serial adapter, bare node") << "DEV/ttyUSB0" << false << "ttyUSB0";
        // The access check would call this node unusable, but a node that does not exist was not
        // refused, so nothing is named.
        QTest::newRow("serial node missing") << "-d DEV/ttyUSB9" << false << QString();
        QTest::newRow("owserver") << "localhost:4304" << false << QString();
        QTest::newRow("fake adapter") << "--fake 01" << false << QString();
    }

    void refusedNodeIsNamed()
    {
        QFETCH(QString, arguments);
        QFETCH(bool, nodeUsable);
        QFETCH(QString, refused);

        QTemporaryDir dir;
        const QString dev = dir.filePath(QStringLiteral("dev"));
        const OwfsDevicePaths paths{dir.filePath(QStringLiteral("sys")),
                                    dev + QStringLiteral("/bus/usb")};
        const auto addUsbDevice = [&](const QString& name, const QByteArray& vendor,
                                      const QByteArray& product, const QByteArray& devnum) {
            const QString device = paths.usbDevices + u'/' + name;
            writeFile(device + QStringLiteral("/idVendor"), vendor + '\n');
            writeFile(device + QStringLiteral("/idProduct"), product + '\n');
            writeFile(device + QStringLiteral("/busnum"), "1\n");
            writeFile(device + QStringLiteral("/devnum"), devnum + '\n');
            // The kernel pads node names to three digits: devnum "4" on bus 1 becomes 001/004, the
            // path the USB rows expect.
            writeFile(paths.usbNodes + QStringLiteral("/001/")
                          + QString::fromLatin1(devnum).rightJustified(3, u'0'),
                      {});
        };
        // Listed ahead of the adapter with a node of its own, 001/003, so that a search which
        // ignored vendor and product would name the wrong one.
        addUsbDevice(QStringLiteral("1-1"), "0403", "6001", "3");  // an FTDI cable
        addUsbDevice(QStringLiteral("1-2"), "04fa", "2490", "4");  // the 1-Wire adapter
        writeFile(dev + QStringLiteral("/ttyUSB0"), {});

        const std::optional<QString> found =
            owfsRefusedNode(arguments.replace(QStringLiteral("DEV"), dev), paths,
                            [nodeUsable](const QString&) { return nodeUsable; });
        // No refusal is compared as an empty string; without the case split the expected value
        // would be the bare directory with a slash.
        QCOMPARE(found.value_or(QString()), refused.isEmpty() ? QString() : dev + u'/' + refused);
    }
};

QTEST_GUILESS_MAIN(TestOneWireOwfs)
#include "tst_onewire_owfs.moc"
