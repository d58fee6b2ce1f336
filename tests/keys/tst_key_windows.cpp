/*
 * Checks which reader createKeyWindows builds for a given choice, and that the demo key goes
 * through the ordinary reading dialog. The first test only creates the windows and inspects them;
 * the second shows the reading dialog through the runner, with the emulated reader and the real
 * clock.
 */
#include "DrivingDialogRunner.h"
#include "KeyWindowHelpers.h"
#include "ScriptedMessageService.h"

#include "data/CardDatabase.h"
#include "emulator/OneWireEmulator.h"
#include "platform/Clock.h"
#include "platform/OneWireAutomatic.h"
#include "platform/OneWireKernel.h"
#include "platform/OneWireOwfs.h"
#include "ui/keys/KeyWindows.h"

#include <QTemporaryDir>
#include <QTest>

using namespace k5t;
using namespace k5t::test;

class TestKeyWindows : public QObject {
    Q_OBJECT

private slots:
    void programUsesTheReaderItWasToldOfWithoutADemoKey_data()
    {
        QTest::addColumn<QString>("spec");
        QTest::addColumn<QString>("backend");
        QTest::newRow("none named") << QString() << QStringLiteral("automatic");
        QTest::newRow("kernel") << QStringLiteral("kernel") << QStringLiteral("kernel");
        QTest::newRow("kernel tree") << QStringLiteral("kernel:/tmp/w1") << QStringLiteral("kernel");
        QTest::newRow("owfs") << QStringLiteral("owfs:-u") << QStringLiteral("owfs");
    }

    void programUsesTheReaderItWasToldOfWithoutADemoKey()
    {
        QFETCH(QString, spec);
        QFETCH(QString, backend);
        CardDatabase database(QStringLiteral("unused.K5T"));
        ScriptedMessageService messages;
        DrivingDialogRunner runner;
        RealClock clock;
        // The `false` asks for the windows without the demo. The spec of each row must parse,
        // since the result is dereferenced without a check.
        const KeyWindows windows = createKeyWindows(database, messages, runner, clock, false,
                                                    *parseOneWireBackendSpec(spec), nullptr);
        OneWire* reader = windows.reader.get();
        // The concrete type shows which reader was made; a reader of some fourth type would match
        // no row and fail.
        const QString created = dynamic_cast<KernelOneWire*>(reader)      ? QStringLiteral("kernel")
                                : dynamic_cast<OwfsOneWire*>(reader)      ? QStringLiteral("owfs")
                                : dynamic_cast<AutomaticOneWire*>(reader) ? QStringLiteral("automatic")
                                                                          : QString();
        QCOMPARE(created, backend);
        // isHidden asks about the button itself. isVisible would be false for each control here,
        // since the dialog has not been shown.
        QVERIFY(control<QPushButton>(*windows.enterKeyDialog, "demoTouchBtn").isHidden());
        QVERIFY(windows.manualKeyDlg && windows.keysForm);
    }

    // In the demo the user holds the demo key to the emulated reader with a button, and the
    // dialog confirms it as it would a real one.
    void demoKeyIsReadLikeARealOne()
    {
        CardDatabase database(QStringLiteral("unused.K5T"));
        ScriptedMessageService messages;
        DrivingDialogRunner runner;
        RealClock clock;
        const KeyWindows windows = createKeyWindows(database, messages, runner, clock, true,
                                                    OneWireBackendSpec{}, nullptr);
        QVERIFY(dynamic_cast<EmulatedOneWire*>(windows.reader.get()));
        runner.scripts.push_back([](QDialog& dialog) {
            auto& touch = control<QPushButton>(dialog, "demoTouchBtn");
            QVERIFY(touch.isVisible());
            // One click has to supply the reads for the whole confirmation. The clock is the real
            // one and counted reads lie more than 300 ms apart, so OK takes a moment to be
            // enabled; the 20 s limit leaves room for that.
            QTest::mouseClick(&touch, Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(control<QPushButton>(dialog, "okButton").isEnabled(), 20'000);
            QTest::mouseClick(&control<QPushButton>(dialog, "okButton"), Qt::LeftButton);
        });
        QCOMPARE(windows.enterKeyDialog->ShowModalFor(PartitionKeys{}), int(QDialog::Accepted));
        // The expected code comes from the same conversion as for a real key.
        QCOMPARE(windows.enterKeyDialog->resultEntry().code, keyCodeFromOneWireId(demoKeyIdentifier()));
    }
};

QTEST_MAIN(TestKeyWindows)
#include "tst_key_windows.moc"
