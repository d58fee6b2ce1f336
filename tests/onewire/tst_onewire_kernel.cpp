/*
 * Checks the 1-Wire reader that works from the kernel's device directory, using a temporary
 * directory that imitates it. A test creates bus masters, opens a port, rewrites the slave list as
 * if keys were touched or removed, and looks at what the next read reports. The order matters:
 * keys already listed when the port is opened are treated as old, so a key that should be read has
 * to be listed after the open. Handles, an unplugged reader and stopping a read from another
 * thread are covered as well.
 */
#include "platform/OneWireDeviceNames.h"
#include "platform/OneWireKernel.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <future>

using namespace k5t;

namespace {

// A few milliseconds per read keep "no key" answers quick.
constexpr OneWirePollTiming kQuickReads{std::chrono::milliseconds(1), 3};
// One look at the list per read: a test changes the list between reads, as time would.
constexpr OneWirePollTiming kOneLookPerRead{std::chrono::milliseconds(0), 1};

// The part of /sys/bus/w1/devices the backend looks at: bus masters with their slave lists, and
// slave directories with their `id`.
class FakeW1Tree {
public:
    // Given to KernelOneWire as its root, so the reader never looks at the real devices of the
    // machine.
    QString root() const { return m_dir.path(); }

    // The default text is what the kernel writes for a bus without slaves; it has to be read as an
    // empty list and not as a device name.
    void addMaster(const QString& name, const QByteArray& slaves = "not found.\n")
    {
        QVERIFY(QDir(root()).mkpath(name));
        setSlaves(name, slaves);
    }
    void setSlaves(const QString& master, const QByteArray& slaves)
    {
        writeFile(master + QStringLiteral("/w1_master_slaves"), slaves);
    }
    // Creates just the slave's directory and its `id`. The key does not count as present until its
    // name is also in the list of a master.
    void addSlaveId(const QString& slave, const QByteArray& id)
    {
        QVERIFY(QDir(root()).mkpath(slave));
        writeFile(slave + QStringLiteral("/id"), id);
    }
    // Takes the directory away with its slave list, as happens when the adapter is unplugged.
    void removeMaster(const QString& name)
    {
        QVERIFY(QDir(root() + u'/' + name).removeRecursively());
    }

private:
    // The file is truncated, so a shorter list leaves no remains of a longer one, and it is closed
    // on return, so the next read sees all of it. The checks return from this helper only: a
    // failure is recorded, but the calling test runs on.
    void writeFile(const QString& relative, const QByteArray& bytes)
    {
        QFile file(root() + u'/' + relative);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(bytes), bytes.size());
    }

    // Deletes the tree when the object goes. The tests declare the tree before the reader, so the
    // reader is destroyed first.
    QTemporaryDir m_dir;
};

// Turns the identifier into a byte array so that comparisons can be made in hex, which keeps a
// failure message readable.
QByteArray bytesOf(const OneWireId& id)
{
    return QByteArray(reinterpret_cast<const char*>(id.data()), static_cast<qsizetype>(id.size()));
}

// "01-00001a2b3c4d 81-4aec29cdbaab" as the kernel's list, one slave a line; "-" is an empty bus.
QByteArray slaveList(const QString& names)
{
    if (names == u'-')
        return "not found.\n";
    return names.split(u' ').join(u'\n').toLatin1() + '\n';
}

// The devices of the table below, with short names.
QString named(QString step)
{
    static const QList<std::pair<QString, QString>> devices{
        {QStringLiteral("ADAPTER"), QStringLiteral("81-0000a1b2c3d4")},
        {QStringLiteral("PHANTOM"), QStringLiteral("00-000000000000")},
        {QStringLiteral("THERMO"), QStringLiteral("10-0008019a2b3c")},
        {QStringLiteral("KEY33"), QStringLiteral("33-00000f0e0d0c")},
        {QStringLiteral("KEYA"), QStringLiteral("01-00001a2b3c4d")},
        {QStringLiteral("KEYB"), QStringLiteral("01-0000deadbeef")},
    };
    // No short name is part of another and the full names contain no capitals, so the order of
    // replacing does not matter. "ADAPTER KEYA > KEYA" becomes "81-0000a1b2c3d4 01-00001a2b3c4d >
    // 01-00001a2b3c4d"; words such as "none" stay as they are.
    for (const auto& [shortName, name] : devices)
        step.replace(shortName, name);
    return step;
}

}  // namespace

class TestOneWireKernel : public QObject {
    Q_OBJECT

private slots:
    void portsAreTheBusMasters()
    {
        // With no master in the directory the count is 0 and opening port 0 fails with -1.
        FakeW1Tree tree;
        KernelOneWire reader(tree.root(), kQuickReads);
        QCOMPARE(reader.Enum1WirePorts(), 0);
        QCOMPARE(reader.Open1WirePort(0), -1);

        tree.addMaster(QStringLiteral("w1_bus_master1"));
        tree.addMaster(QStringLiteral("w1_bus_master2"));
        // The kernel keeps slaves beside the masters in the same directory, so counting plain
        // directories would give 3 here.
        tree.addSlaveId(QStringLiteral("01-000000000001"), QByteArray(8, '\1'));  // not a master
        QCOMPARE(reader.Enum1WirePorts(), 2);
        const std::int32_t first = reader.Open1WirePort(0);
        const std::int32_t second = reader.Open1WirePort(1);
        QVERIFY(first >= 0);
        QVERIFY(second >= 0);
        // Two ports open at the same time need handles of their own, since reads and closes name
        // the port by its handle alone.
        QVERIFY(first != second);
        // With two ports the valid numbers are 0 and 1; one past the end and a negative number
        // both give -1.
        QCOMPARE(reader.Open1WirePort(2), -1);
        QCOMPARE(reader.Open1WirePort(-1), -1);
    }

    void missingRootHasNoPorts()
    {
        // A root that does not exist is treated like an empty one instead of as an error of its
        // own.
        KernelOneWire reader(QStringLiteral("/nonexistent/w1/devices"), kQuickReads);
        QCOMPARE(reader.Enum1WirePorts(), 0);
        QCOMPARE(reader.Open1WirePort(0), -1);
    }

    // What the kernel lists at the open and before each read, and the key each read must report.
    // Steps are "LISTING > KEY"; the first step is the list at the open.
    void readReportsTheKeyTouchedSinceTheOpen_data()
    {
        QTest::addColumn<QStringList>("steps");

        QTest::newRow("adapter chip alone")
            << QStringList{"ADAPTER", "ADAPTER > none", "ADAPTER > none"};
        QTest::newRow("adapter chip and a key")
            << QStringList{"ADAPTER", "ADAPTER > none", "ADAPTER KEYA > KEYA"};
        // The phantom appears after the open and still reads as no key, so it is ruled out by its
        // name and not for being old.
        QTest::newRow("phantom and a key")
            << QStringList{"-", "PHANTOM > none", "PHANTOM KEYA > KEYA"};
        QTest::newRow("protected key, family 33")
            << QStringList{"ADAPTER", "ADAPTER KEY33 > KEY33"};
        QTest::newRow("thermometer and a key")
            << QStringList{"THERMO", "THERMO > none", "KEYA THERMO > KEYA"};
        // The last name has 8 hex digits after the family instead of 12, so it is no device name
        // although it starts like a key.
        QTest::newRow("empty bus, garbage lines")
            << QStringList{"-", "- > none", "not.a.slave > none", "01-0001b81c > none"};
        QTest::newRow("upper-case name") << QStringList{"-", "01-00001A2B3C4D > KEYA"};
        // KEYA was there at the open and stays ignored while it is listed. KEYB is new and is
        // reported, also after KEYA has gone.
        QTest::newRow("stale key at the open, then a new key")
            << QStringList{"ADAPTER KEYA", "ADAPTER KEYA > none", "ADAPTER KEYA > none",
                           "ADAPTER KEYA KEYB > KEYB", "ADAPTER KEYB > KEYB"};
        // One look at a list without KEYA is enough to forget that it was old; when it returns it
        // counts as a fresh touch.
        QTest::newRow("stale key leaves and comes back")
            << QStringList{"KEYA", "KEYA > none", "ADAPTER > none", "ADAPTER KEYA > KEYA"};
        // The time of arrival decides, not the place in the list: KEYB stays the answer when it is
        // listed first. Once it drops out, KEYA is reported again.
        QTest::newRow("two new keys, the later wins") << QStringList{
            "-", "KEYA > KEYA", "KEYA KEYB > KEYB", "KEYB KEYA > KEYB", "KEYA > KEYA"};
        // Both keys arrive in the same look, so there is no earlier one, and the place in the list
        // decides.
        QTest::newRow("two new keys in one search, the later listed wins")
            << QStringList{"-", "KEYB KEYA > KEYA"};
        // Reading a key does not use it up: the same open port reports it again for as long as it
        // is listed.
        QTest::newRow("key lingering after removal stays read until it drops out")
            << QStringList{"-", "KEYA > KEYA", "KEYA > KEYA", "- > none"};
    }

    void readReportsTheKeyTouchedSinceTheOpen()
    {
        QFETCH(QStringList, steps);

        FakeW1Tree tree;
        // takeFirst removes the opening list from the steps, so the loop below sees only reads.
        // The list has to be in place before the open, which takes it as the set of old keys.
        tree.addMaster(QStringLiteral("w1_bus_master1"), slaveList(named(steps.takeFirst())));
        KernelOneWire reader(tree.root(), kOneLookPerRead);
        const std::int32_t handle = reader.Open1WirePort(0);
        QVERIFY(handle >= 0);
        for (const QString& step : steps) {
            const QStringList parts = named(step).split(QStringLiteral(" > "));
            tree.setSlaves(QStringLiteral("w1_bus_master1"), slaveList(parts.at(0)));
            OneWireId read{};
            const std::int32_t result = reader.Read1WireBlocking(handle, read);
            if (parts.at(1) == QLatin1String("none")) {
                QVERIFY2(result == kOneWireNoKey, qPrintable(step));
            } else {
                QVERIFY2(result == kOneWireKeyRead, qPrintable(step));
                // No `id` file exists in this tree, so the reader has to derive the identifier
                // from the name, as the expected value does.
                QCOMPARE(bytesOf(read).toHex(),
                         bytesOf(*identifierFromKernelName(parts.at(1))).toHex());
            }
        }
    }

    // A reading for the next row does not take the key just read for the previous one, even
    // though the kernel still lists it: the reader is opened afresh for each reading.
    void keyOfThePreviousReadingIsNotReadAgain()
    {
        FakeW1Tree tree;
        tree.addMaster(QStringLiteral("w1_bus_master1"), slaveList(named("ADAPTER")));
        KernelOneWire reader(tree.root(), kOneLookPerRead);
        const std::int32_t first = reader.Open1WirePort(0);
        tree.setSlaves(QStringLiteral("w1_bus_master1"), slaveList(named("ADAPTER KEYA")));
        OneWireId read{};
        QCOMPARE(reader.Read1WireBlocking(first, read), kOneWireKeyRead);
        reader.Close1WirePort(first);

        // KEYA is still listed at this second open and so becomes an old key, although the first
        // port had just reported it. KEYB, added afterwards, is read.
        const std::int32_t second = reader.Open1WirePort(0);
        QCOMPARE(reader.Read1WireBlocking(second, read), kOneWireNoKey);
        tree.setSlaves(QStringLiteral("w1_bus_master1"), slaveList(named("ADAPTER KEYA KEYB")));
        QCOMPARE(reader.Read1WireBlocking(second, read), kOneWireKeyRead);
        QCOMPARE(bytesOf(read).toHex(), bytesOf(*identifierFromKernelName(named("KEYB"))).toHex());
    }

    void readPrefersTheIdTheKeySent()
    {
        FakeW1Tree tree;
        tree.addMaster(QStringLiteral("w1_bus_master1"));
        // The `id` holds the serial number lowest byte first, while the name shows it highest
        // first: 4c2b3a160000 in the file is 0000163a2b4c in the name. All eight bytes have to
        // come back unchanged.
        const QByteArray sent =
            QByteArray::fromHex("014c2b3a1600007f");  // check byte as the key sent it
        tree.addSlaveId(QStringLiteral("01-0000163a2b4c"), sent);
        KernelOneWire reader(tree.root(), kQuickReads);
        const std::int32_t handle = reader.Open1WirePort(0);
        tree.setSlaves(QStringLiteral("w1_bus_master1"), "01-0000163a2b4c\n");
        OneWireId read{};
        QCOMPARE(reader.Read1WireBlocking(handle, read), kOneWireKeyRead);
        QCOMPARE(bytesOf(read).toHex(), sent.toHex());
    }

    void readsTheMasterOfItsOwnPort()
    {
        FakeW1Tree tree;
        tree.addMaster(QStringLiteral("w1_bus_master1"));
        tree.addMaster(QStringLiteral("w1_bus_master10"));
        // Sorted as text, master10 would come before master2. Port 1 is expected to be master2, so
        // the masters are ordered by number.
        tree.addMaster(QStringLiteral("w1_bus_master2"));
        KernelOneWire reader(tree.root(), kQuickReads);
        const std::int32_t first = reader.Open1WirePort(0);
        const std::int32_t second = reader.Open1WirePort(1);
        tree.setSlaves(QStringLiteral("w1_bus_master2"), "01-000000000002\n");
        OneWireId read{};
        QCOMPARE(reader.Read1WireBlocking(first, read), kOneWireNoKey);
        QCOMPARE(reader.Read1WireBlocking(second, read), kOneWireKeyRead);
        // Byte 0 is the family and byte 1 the lowest byte of the serial number, which is 2 for the
        // key on this bus.
        QCOMPARE(read[1], 2);
    }

    void unpluggedReaderAndUnknownHandlesFail()
    {
        FakeW1Tree tree;
        tree.addMaster(QStringLiteral("w1_bus_master1"));
        KernelOneWire reader(tree.root(), kQuickReads);
        const std::int32_t handle = reader.Open1WirePort(0);
        OneWireId read{};
        QCOMPARE(reader.Read1WireBlocking(handle + 1, read), kOneWireBadHandle);

        tree.removeMaster(QStringLiteral("w1_bus_master1"));
        // A vanished master is reported as a reader failure and not as "no key", while the handle
        // stays valid until it is closed.
        QCOMPARE(reader.Read1WireBlocking(handle, read), kOneWireReaderFailure);

        QCOMPARE(reader.Close1WirePort(handle), 0);
        // A closed handle is unknown from then on, both to a second close and to a read.
        QCOMPARE(reader.Close1WirePort(handle), kOneWireBadHandle);
        QCOMPARE(reader.Read1WireBlocking(handle, read), kOneWireBadHandle);
    }

    void stopEndsAPendingReadUntilThePortIsOpenedAgain()
    {
        FakeW1Tree tree;
        tree.addMaster(QStringLiteral("w1_bus_master1"));
        // Without the stop this read would look for a key for hours.
        KernelOneWire reader(tree.root(), {std::chrono::milliseconds(60'000), 1000});
        const std::int32_t handle = reader.Open1WirePort(0);
        // The read needs a thread of its own, which the launch policy forces; a deferred call
        // would only begin at get(). The stop may arrive before or during the read, and either way
        // the read has to end as stopped.
        auto pending = std::async(std::launch::async, [&] {
            OneWireId read{};
            return reader.Read1WireBlocking(handle, read);
        });
        reader.StopAll1WireOperations();
        QCOMPARE(pending.get(), kOneWireStopped);

        OneWireId read{};
        // The stop stays in force after the pending read has ended, so this read returns at once
        // instead of starting the long wait.
        QCOMPARE(reader.Read1WireBlocking(handle, read), kOneWireStopped);
        reader.Close1WirePort(handle);

        // A second reader with short timing is used, since a read that finds no key runs through
        // its full time. Opening the port lifts the earlier stop, so the answer is "no key" and
        // not "stopped".
        KernelOneWire quick(tree.root(), kQuickReads);
        quick.StopAll1WireOperations();
        const std::int32_t reopened = quick.Open1WirePort(0);
        QCOMPARE(quick.Read1WireBlocking(reopened, read), kOneWireNoKey);
    }
};

QTEST_GUILESS_MAIN(TestOneWireKernel)
#include "tst_onewire_kernel.moc"
