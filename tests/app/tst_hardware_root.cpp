/*
 * Builds a HardwareRoot from different start-up options and looks at the readers and cables it
 * hands out, by class where the backend matters and by address where two cables must be separate.
 * Two tests carry the reader on into the key windows and one gives the control cable to TForm4, so
 * the choice is also checked where it is used. In the demo tests the answers arrive through the
 * event loop, so they wait with QTRY macros.
 */
#include "DrivingDialogRunner.h"
#include "KeyWindowHelpers.h"
#include "ScriptedMessageService.h"

#include "app/common/HardwareRoot.h"
#include "data/CardDatabase.h"
#include "emulator/OneWireEmulator.h"
#include "platform/Clock.h"
#include "platform/OneWireAutomatic.h"
#include "platform/OneWireKernel.h"
#include "platform/OneWireOwfs.h"
#include "platform/SerialD2xx.h"
#include "ui/control/TForm4.h"
#include "ui/keys/KeyWindows.h"

#include <QTableWidget>
#include <QTest>

using namespace k5t;
using namespace k5t::test;

namespace {

StartupOptions demoOptions()
{
    StartupOptions options;
    options.demo = true;
    return options;
}

}  // namespace

// Start-up's choice of hardware, seen through the windows that get it: the real backends, or under
// --demo the emulated device and reader.
class TestHardwareRoot : public QObject {
    Q_OBJECT

private slots:
    void programUsesTheKernelReaderAndSerialCablesWithoutADemoKey()
    {
        // The clock comes first so that it outlives the hardware built on it: locals are destroyed
        // in reverse order.
        RealClock clock;
        HardwareRoot hardware(StartupOptions{}, clock);
        QVERIFY(dynamic_cast<AutomaticOneWire*>(&hardware.keyReader()));
        QVERIFY(dynamic_cast<SerialD2xx*>(&hardware.controlCable()) != nullptr);
        QVERIFY(&hardware.jobCable() != &hardware.controlCable());  // no handle is shared
        QVERIFY(!hardware.demoKeyToucher());

        CardDatabase database(QStringLiteral("unused.K5T"));
        ScriptedMessageService messages;
        DrivingDialogRunner runner;
        const KeyWindows windows =
            createKeyWindows(database, messages, runner, clock, hardware.keyReader(),
                             hardware.demoKeyToucher(), nullptr);
        // isHidden() asks about the button itself. The dialog is not shown here, so isVisible()
        // would be false even for a button that is on offer.
        QVERIFY(control<QPushButton>(*windows.enterKeyDialog, "demoTouchBtn").isHidden());
        QVERIFY(windows.manualKeyDlg && windows.keysForm);
    }

    void readerIsTheOneNamed_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("backend");
        QTest::newRow("none named") << QString() << QStringLiteral("automatic");
        QTest::newRow("kernel") << QStringLiteral("kernel") << QStringLiteral("kernel");
        QTest::newRow("kernel tree")
            << QStringLiteral("kernel:/tmp/w1") << QStringLiteral("kernel");
        QTest::newRow("owfs") << QStringLiteral("owfs:-u") << QStringLiteral("owfs");
    }

    void readerIsTheOneNamed()
    {
        QFETCH(QString, choice);
        QFETCH(QString, backend);
        RealClock clock;
        StartupOptions options;
        options.oneWire = *parseOneWireBackendChoice(choice);
        HardwareRoot hardware(options, clock);
        OneWire* reader = &hardware.keyReader();
        // A reader of some fourth class gives an empty name, which equals no backend in the rows,
        // so the comparison below fails.
        const QString created = dynamic_cast<KernelOneWire*>(reader) ? QStringLiteral("kernel")
                                : dynamic_cast<OwfsOneWire*>(reader) ? QStringLiteral("owfs")
                                : dynamic_cast<AutomaticOneWire*>(reader)
                                    ? QStringLiteral("automatic")
                                    : QString();
        QCOMPARE(created, backend);
    }

    // In the demo the user holds the demo key to the emulated reader with a button, and the
    // dialog confirms it as it would a real one.
    void demoKeyIsReadLikeARealOne()
    {
        RealClock clock;
        HardwareRoot hardware(demoOptions(), clock);
        QVERIFY(dynamic_cast<EmulatedOneWire*>(&hardware.keyReader()));

        CardDatabase database(QStringLiteral("unused.K5T"));
        ScriptedMessageService messages;
        DrivingDialogRunner runner;
        const KeyWindows windows =
            createKeyWindows(database, messages, runner, clock, hardware.keyReader(),
                             hardware.demoKeyToucher(), nullptr);
        // The clicks are queued before ShowModalFor(), which returns only once the dialog has its
        // result; they have to happen while it is open.
        runner.scripts.push_back([](QDialog& dialog) {
            auto& touch = control<QPushButton>(dialog, "demoTouchBtn");
            QVERIFY(touch.isVisible());
            QTest::mouseClick(&touch, Qt::LeftButton);
            // The key is not confirmed within the click itself. The macro keeps the event loop
            // running while it waits, up to 20 seconds, and OK is clicked only once enabled, since
            // a disabled button ignores clicks.
            QTRY_VERIFY_WITH_TIMEOUT(control<QPushButton>(dialog, "okButton").isEnabled(), 20'000);
            QTest::mouseClick(&control<QPushButton>(dialog, "okButton"), Qt::LeftButton);
        });
        QCOMPARE(windows.enterKeyDialog->ShowModalFor(PartitionKeys{}), int(QDialog::Accepted));
        // The expected code comes from the program's own conversion, so this shows that the demo
        // key's identifier reached the dialog, not that the conversion is right.
        QCOMPARE(windows.enterKeyDialog->resultEntry().code,
                 keyCodeFromOneWireId(demoKeyIdentifier()));
    }

    void demoControlWindowTalksToTheDemoDevice()
    {
        RealClock clock;
        HardwareRoot hardware(demoOptions(), clock);
        QVERIFY(&hardware.jobCable() != &hardware.controlCable());
        TForm4 form4(hardware.controlCable(), clock);
        form4.show();
        form4.Timer2Timer();
        auto* grid = form4.findChild<QTableWidget*>(QStringLiteral("cordsGrid"));
        // Row 2 of the grid holds loop 2. Its text changes when the device's answer has been
        // handled, hence the retry.
        QTRY_COMPARE(grid->item(2, 0)->text(), QStringLiteral("Шлейф 2: >60 КОм"));
        form4.close();
    }
};

QTEST_MAIN(TestHardwareRoot)
#include "tst_hardware_root.moc"
