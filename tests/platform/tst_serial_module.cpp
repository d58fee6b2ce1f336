// The serial cables come from the serial module on first use; a module that is missing, broken or
// from another version leaves the program without cables, saying why, instead of failing it.
#include "common/ModuleFolders.h"
#include "platform/LazySerialD2xx.h"

#include <QTemporaryDir>
#include <QTest>

#include <array>
#include <thread>

using namespace k5t;

class SerialModuleTest : public QObject {
    Q_OBJECT
private slots:
    void cablesComeOnlyFromAWholeModuleOfThisVersion_data();
    void cablesComeOnlyFromAWholeModuleOfThisVersion();
    void twoThreadsFirstAtOnceShareOneBackend();
};

void SerialModuleTest::cablesComeOnlyFromAWholeModuleOfThisVersion_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("loads");
    QTest::addColumn<QString>("failureStart");
    // This row expects no failure text, because a loaded module takes the branch that requires
    // failure() to be empty.
    QTest::newRow("the built one") << QStringLiteral(K5T_MODULE_BUILD_DIR) << true << QString();
    QTest::newRow("missing") << QStringLiteral("/nonexistent") << false
                             << QStringLiteral(
                                    "Не удалось загрузить модуль последовательных портов");
    // "garbage" is a marker, not a path: the test swaps it for a temporary folder holding a broken
    // k5t-serial.so.
    QTest::newRow("not a library")
        << QStringLiteral("garbage") << false
        << QStringLiteral("Не удалось загрузить модуль последовательных портов");
    // The expected text begins differently from the two rows above, so a module of another version
    // must be told apart from one that could not be loaded.
    QTest::newRow("another version") << QStringLiteral(K5T_FOREIGN_SERIAL_MODULE_DIR) << false
                                     << QStringLiteral("Модуль последовательных портов");
}

// With a port named (any file that exists), the built module lists that one port without opening
// it.
void SerialModuleTest::cablesComeOnlyFromAWholeModuleOfThisVersion()
{
    QFETCH(QString, folder);
    QFETCH(bool, loads);
    QFETCH(QString, failureStart);
    QTemporaryDir garbage;
    if (folder == QLatin1String("garbage"))
        folder = test::folderWithBrokenModule(garbage, QStringLiteral("k5t-serial.so"));
    LazySerialD2xx cable(QStringLiteral("/dev/null"), folder);
    // 99 is neither of the expected counts, 1 and 0, so the call must write the count itself even
    // when there is no module.
    std::uint32_t count = 99;
    const FtStatus listed = cable.FT_CreateDeviceInfoList(count);
    if (loads) {
        QCOMPARE(listed, FtOk);
        QCOMPARE(count, 1u);
        QVERIFY(cable.failure().isEmpty());
        return;
    }
    QCOMPARE(listed, FtDeviceNotFound);
    QCOMPARE(count, 0u);
    FtHandle handle = FtHandle::None;
    // Without a module the cable still answers with ordinary status codes: opening finds no
    // device, and writing to the None handle is refused with the written count reset from 7 to 0.
    QCOMPARE(cable.FT_OpenEx("FT1", FtOpenBySerialNumber, handle), FtDeviceNotFound);
    std::uint32_t written = 7;
    QCOMPARE(cable.FT_Write(handle, "x", 1, written), FtInvalidHandle);
    QCOMPARE(written, 0u);
    QVERIFY2(cable.failure().startsWith(failureStart), qPrintable(cable.failure()));
    QVERIFY2(cable.failure().contains(QStringLiteral("k5t-serial.so")),
             qPrintable(cable.failure()));
}

void SerialModuleTest::twoThreadsFirstAtOnceShareOneBackend()
{
    LazySerialD2xx cable(QStringLiteral("/dev/null"), QStringLiteral(K5T_MODULE_BUILD_DIR));
    // Each thread writes only its own element, so the arrays need no lock; what the threads
    // contend for is the first use of the cable.
    std::array<std::uint32_t, 2> counts{};
    std::array<FtStatus, 2> statuses{};
    std::thread job([&] { statuses[0] = cable.FT_CreateDeviceInfoList(counts[0]); });
    std::thread control([&] { statuses[1] = cable.FT_CreateDeviceInfoList(counts[1]); });
    // Both joins must come before the comparisons, since they make the threads' writes visible
    // here.
    job.join();
    control.join();
    QCOMPARE(statuses, (std::array<FtStatus, 2>{FtOk, FtOk}));
    QCOMPARE(counts, (std::array<std::uint32_t, 2>{1, 1}));
}

QTEST_MAIN(SerialModuleTest)
#include "tst_serial_module.moc"
