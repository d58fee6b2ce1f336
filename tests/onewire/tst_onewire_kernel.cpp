#include "platform/OneWireKernel.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <future>

using namespace k5t;

namespace {

// A few milliseconds per read keep "no key" answers quick.
constexpr KernelOneWireTiming kQuickReads{std::chrono::milliseconds(1), 3};

// The part of /sys/bus/w1/devices the backend looks at: bus masters with their slave lists, and
// slave directories with their `id`.
class FakeW1Tree {
public:
    QString root() const { return m_dir.path(); }

    void addMaster(const QString& name, const QByteArray& slaves = "not found.\n")
    {
        QVERIFY(QDir(root()).mkpath(name));
        setSlaves(name, slaves);
    }
    void setSlaves(const QString& master, const QByteArray& slaves)
    {
        writeFile(master + QStringLiteral("/w1_master_slaves"), slaves);
    }
    void addSlaveId(const QString& slave, const QByteArray& id)
    {
        QVERIFY(QDir(root()).mkpath(slave));
        writeFile(slave + QStringLiteral("/id"), id);
    }
    void removeMaster(const QString& name) { QVERIFY(QDir(root() + u'/' + name).removeRecursively()); }

private:
    void writeFile(const QString& relative, const QByteArray& bytes)
    {
        QFile file(root() + u'/' + relative);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(bytes), bytes.size());
    }

    QTemporaryDir m_dir;
};

QByteArray bytesOf(const OneWireId& id)
{
    return QByteArray(reinterpret_cast<const char*>(id.data()), static_cast<qsizetype>(id.size()));
}

}  // namespace

class TestOneWireKernel : public QObject {
    Q_OBJECT

private slots:
    void portsAreTheBusMasters()
    {
        FakeW1Tree tree;
        KernelOneWire reader(tree.root(), kQuickReads);
        QCOMPARE(reader.Enum1WirePorts(), 0);
        QCOMPARE(reader.Open1WirePort(0), -1);

        tree.addMaster(QStringLiteral("w1_bus_master1"));
        tree.addMaster(QStringLiteral("w1_bus_master2"));
        tree.addSlaveId(QStringLiteral("01-000000000001"), QByteArray(8, '\1'));  // not a master
        QCOMPARE(reader.Enum1WirePorts(), 2);
        const std::int32_t first = reader.Open1WirePort(0);
        const std::int32_t second = reader.Open1WirePort(1);
        QVERIFY(first >= 0);
        QVERIFY(second >= 0);
        QVERIFY(first != second);
        QCOMPARE(reader.Open1WirePort(2), -1);
        QCOMPARE(reader.Open1WirePort(-1), -1);
    }

    void missingRootHasNoPorts()
    {
        KernelOneWire reader(QStringLiteral("/nonexistent/w1/devices"), kQuickReads);
        QCOMPARE(reader.Enum1WirePorts(), 0);
        QCOMPARE(reader.Open1WirePort(0), -1);
    }

    void readReportsTheSlaveOnTheBus_data()
    {
        QTest::addColumn<QByteArray>("slaveList");
        QTest::addColumn<int>("result");
        QTest::addColumn<QByteArray>("identifier");

        // The worked example of Maxim's 1-Wire CRC note: 02 1C B8 01 00 00 00, check byte A2.
        const QByteArray example = QByteArray::fromHex("021cb801000000a2");
        QTest::newRow("empty bus") << QByteArray("not found.\n") << 3 << QByteArray();
        QTest::newRow("empty file") << QByteArray() << 3 << QByteArray();
        QTest::newRow("one key") << QByteArray("02-00000001b81c\n") << 0 << example;
        QTest::newRow("upper-case name") << QByteArray("02-00000001B81C\n") << 0 << example;
        QTest::newRow("garbage line first")
            << QByteArray("not a slave\n02-00000001b81c\n") << 0 << example;
        QTest::newRow("serial too short") << QByteArray("02-0001b81c\n") << 3 << QByteArray();
    }

    void readReportsTheSlaveOnTheBus()
    {
        QFETCH(QByteArray, slaveList);
        QFETCH(int, result);
        QFETCH(QByteArray, identifier);

        FakeW1Tree tree;
        tree.addMaster(QStringLiteral("w1_bus_master1"), slaveList);
        KernelOneWire reader(tree.root(), kQuickReads);
        const std::int32_t handle = reader.Open1WirePort(0);
        OneWireId read{};
        QCOMPARE(reader.Read1WireBlocking(handle, read), result);
        if (result == kOneWireKeyRead)
            QCOMPARE(bytesOf(read).toHex(), identifier.toHex());
    }

    void readPrefersTheIdTheKeySent()
    {
        FakeW1Tree tree;
        tree.addMaster(QStringLiteral("w1_bus_master1"), "01-0000163a2b4c\n");
        const QByteArray sent = QByteArray::fromHex("014c2b3a1600007f");  // check byte as the key sent it
        tree.addSlaveId(QStringLiteral("01-0000163a2b4c"), sent);
        KernelOneWire reader(tree.root(), kQuickReads);
        OneWireId read{};
        QCOMPARE(reader.Read1WireBlocking(reader.Open1WirePort(0), read), kOneWireKeyRead);
        QCOMPARE(bytesOf(read).toHex(), sent.toHex());
    }

    void readsTheMasterOfItsOwnPort()
    {
        FakeW1Tree tree;
        tree.addMaster(QStringLiteral("w1_bus_master1"));
        tree.addMaster(QStringLiteral("w1_bus_master10"));
        tree.addMaster(QStringLiteral("w1_bus_master2"), "01-000000000002\n");
        KernelOneWire reader(tree.root(), kQuickReads);
        OneWireId read{};
        QCOMPARE(reader.Read1WireBlocking(reader.Open1WirePort(0), read), kOneWireNoKey);
        QCOMPARE(reader.Read1WireBlocking(reader.Open1WirePort(1), read), kOneWireKeyRead);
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
        QCOMPARE(reader.Read1WireBlocking(handle, read), kOneWireReaderFailure);

        QCOMPARE(reader.Close1WirePort(handle), 0);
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
        auto pending = std::async(std::launch::async, [&] {
            OneWireId read{};
            return reader.Read1WireBlocking(handle, read);
        });
        reader.StopAll1WireOperations();
        QCOMPARE(pending.get(), kOneWireStopped);

        OneWireId read{};
        QCOMPARE(reader.Read1WireBlocking(handle, read), kOneWireStopped);
        reader.Close1WirePort(handle);

        KernelOneWire quick(tree.root(), kQuickReads);
        quick.StopAll1WireOperations();
        const std::int32_t reopened = quick.Open1WirePort(0);
        QCOMPARE(quick.Read1WireBlocking(reopened, read), kOneWireNoKey);
    }
};

QTEST_GUILESS_MAIN(TestOneWireKernel)
#include "tst_onewire_kernel.moc"
