/*
 * Drives the key reading dialog through an emulated reader and a virtual clock, and checks what it
 * shows, returns and cleans up. A worker reads keys while the user-interface thread runs the
 * dialog, so scripts that need the worker at a certain point wait on the reader's counters or on
 * the controls. The runner starts the queued script inside ShowModalFor; the checks after that
 * call see the result, the entry, the messages and the port counts. The spacing between reads is
 * set by advancing the clock.
 */
#include "DrivingDialogRunner.h"
#include "KeyFixtures.h"
#include "KeyWindowHelpers.h"
#include "ScriptedMessageService.h"

#include "data/DayDate.h"
#include "emulator/OneWireEmulator.h"
#include "platform/Clock.h"
#include "platform/OneWireIdentifier.h"
#include "platform/OneWireReaderTexts.h"
#include "ui/keys/TenterKeyDialog.h"

#include <QProgressBar>
#include <QTest>

using namespace k5t;
using namespace k5t::test;

namespace {

const OneWireId kKeyA = makeOneWireIdentifier(0x01, 0x0000'1A2B'3C4DULL);
const OneWireId kKeyB = makeOneWireIdentifier(0x01, 0x0000'7766'5544ULL);
const QString kReaderError = QStringLiteral(
    "Ошибка устройства чтения ключа. Проверьте подключение считывателя и наличие драйверов 1Wire");

// The dialog with its reader, clock and message service, as the program creates it.
struct ReaderDialogFixture {
    EmulatedOneWire reader;
    VirtualClock clock;
    ScriptedMessageService messages;
    DrivingDialogRunner runner;
    // Declared last because it is built from the four members above and must be destroyed before
    // them.
    TenterKeyDialog dialog{reader, clock, messages, runner};

    QProgressBar& progress() { return control<QProgressBar>(dialog, "keyProgress"); }
    QPushButton& okButton() { return control<QPushButton>(dialog, "okButton"); }
    QPushButton& cancelButton() { return control<QPushButton>(dialog, "cancelBtn"); }

    // Touches a key while the worker waits in a read, and waits until it has taken the key and
    // shown its count: it has then started the next read, and the count it posted before is
    // delivered.
    bool touchAndSettle(const OneWireId& key)
    {
        if (!QTest::qWaitFor([&] { return reader.readPending(); }, 10'000))
            return false;
        // Taken before the touch: read afterwards, it could already include the read the worker
        // starts next, and the wait would run out.
        const int started = reader.readsStarted();
        reader.touch(key);
        if (!QTest::qWaitFor([&] { return reader.readsStarted() > started; }, 10'000))
            return false;
        QCoreApplication::processEvents();
        return true;
    }

    // Makes four reads at 301, 602, 903 and 1204 ms from the starting time, each more than 300 ms
    // after the one before, so each raises the count by one. Returns false when a wait of 10 s
    // runs out.
    bool confirm(const OneWireId& key)
    {
        for (int i = 0; i < 3; ++i) {
            clock.advanceMs(301);
            if (!touchAndSettle(key))
                return false;
        }
        // The fourth read confirms the key and ends the reading, so no further read starts that
        // touchAndSettle could wait for; the OK button is the sign instead.
        clock.advanceMs(301);
        reader.touch(key);
        return QTest::qWaitFor([&] { return okButton().isEnabled(); }, 10'000);
    }
};

}  // namespace

class TestEnterKeyDialog : public QObject {
    Q_OBJECT

private slots:
    void progressFillsInFourSpacedSteps()
    {
        ReaderDialogFixture f;
        QList<int> progress;
        f.runner.scripts.push_back([&](QDialog&) {
            QVERIFY(!f.okButton().isEnabled());
            QVERIFY(f.cancelButton().isEnabled());
            QCOMPARE(f.progress().maximum(), 4);
            // Records the count after each settled read. A failed check leaves only this lambda,
            // and the shorter list then fails the comparison at the end of the test.
            const auto step = [&](const OneWireId& key, std::int64_t advanceMs) {
                f.clock.advanceMs(advanceMs);
                QVERIFY(f.touchAndSettle(key));
                progress.append(f.progress().value());
            };
            // Counted from the start, the reads below fall at 5000, 5000, 5200, 5700, 5700, 5800,
            // 6101 and 6402 ms. The one at 5800 counts because the last counted read was at 5000,
            // 800 ms before: neither the change of key nor the new candidate restarts the
            // interval. The one at 6101 is measured from 5800.
            f.clock.advanceMs(5000);
            step(kKeyA, 0);    // candidate: 1
            step(kKeyA, 0);    // the second read counts at once: 2
            step(kKeyA, 200);  // too soon: still 2
            step(kKeyB, 500);  // another key: 0
            step(kKeyB, 0);    // its candidate: 1
            step(kKeyB, 100);  // more than 300 ms after the last counted read (of A): 2
            step(kKeyB, 301);  // 3
            f.clock.advanceMs(301);
            f.reader.touch(kKeyB);  // 4: confirmed
            QTRY_VERIFY(f.okButton().isEnabled());
            QVERIFY(control<QLabel>(f.dialog, "keyOkLabel").isVisible());
            QVERIFY(control<QLabel>(f.dialog, "keyLabel").isVisible());
            QVERIFY(!f.progress().isVisible());
            QVERIFY(!control<QLabel>(f.dialog, "Label1").isVisible());
            QCOMPARE(control<QLabel>(f.dialog, "keyLabel").text(),
                     keyCodeDisplayText(keyCodeFromOneWireId(kKeyB)));
            control<QComboBox>(f.dialog, "subsCombo").setCurrentIndex(4);
            QTest::mouseClick(&f.okButton(), Qt::LeftButton);
        });

        PartitionKeys keys{};
        keys[0] = installedKey(3, {});
        QCOMPARE(f.dialog.ShowModalFor(keys), int(QDialog::Accepted));
        QCOMPARE(progress, (QList<int>{1, 2, 2, 0, 1, 2, 3}));
        const KeyEntry& entry = f.dialog.resultEntry();
        QCOMPARE(entry.state, 1);
        QCOMPARE(int(entry.subscriber), 6);  // 1, 2, 4, 5, 6: subscriber 3 is taken
        QCOMPARE(entry.code, keyCodeFromOneWireId(kKeyB));
        // Exact equality works because the virtual clock has not moved since the confirming touch.
        QCOMPARE(double{entry.entered}, daysFromDateTime(f.clock.now()));
        QVERIFY(f.messages.shown.isEmpty());
        QCOMPARE(f.reader.closes(), 1);
        QCOMPARE(f.reader.openPorts(), 0);
        QCOMPARE(f.reader.stopAllCalls(), 0);
    }

    void readerErrorsCloseTheDialog_data()
    {
        QTest::addColumn<int>("ports");
        QTest::addColumn<bool>("openFails");
        QTest::addColumn<int>("failure");  // a read result, 0 for none
        // Port closes expected after one showing; the test doubles the number for the second.
        QTest::addColumn<int>("closes");
        QTest::addColumn<QString>("refused");  // the node the open was refused, if it was

        QTest::newRow("no reader") << 0 << true << 0 << 0 << QString();
        // A handle that was given must be closed even though there is no port: one close, against
        // none where the open failed.
        QTest::newRow("no port, but the open gives a handle") << 0 << false << 0 << 1 << QString();
        QTest::newRow("port does not open") << 1 << true << 0 << 0 << QString();
        QTest::newRow("read fails") << 1 << false << int(kOneWireReaderFailure) << 1 << QString();
        QTest::newRow("open refused")
            << 1 << false << 0 << 0 << QStringLiteral("/dev/bus/usb/001/004");
    }

    void readerErrorsCloseTheDialog()
    {
        QFETCH(int, ports);
        QFETCH(bool, openFails);
        QFETCH(int, failure);
        QFETCH(int, closes);
        QFETCH(QString, refused);

        ReaderDialogFixture f;
        f.reader.setOpenDenied(refused);
        f.reader.setPortCount(ports);
        f.reader.setOpenFails(openFails);
        if (failure) {
            f.reader.touch(kKeyA);
            f.reader.failRead(failure);
        }
        // Two showings: the second one starts afresh after the error ended the first.
        for (int showing = 1; showing <= 2; ++showing) {
            // No script is queued, so nothing presses a button: the dialog has to end itself, or
            // the runner closes it after 30 s and sets leftOpen.
            QCOMPARE(f.dialog.ShowModalFor(PartitionKeys{}), int(QDialog::Rejected));
            QCOMPARE(f.messages.shown.size(), 1);
            QCOMPARE(f.messages.lastTitle(), QStringLiteral("Внимание!"));
            QCOMPARE(f.messages.lastText(),
                     refused.isEmpty() ? kReaderError : oneWireAccessDeniedText(refused));
            QCOMPARE(f.dialog.resultEntry().state, 0);
            QCOMPARE(f.reader.closes(), closes);
            f.messages.shown.clear();
            if (failure)
                f.reader.failRead(failure);
            // The reader counts over both showings: 1 becomes 2, and 0 stays 0.
            closes *= 2;
        }
        QVERIFY(!f.runner.leftOpen);
    }

    void cancelEndsABlockedRead()
    {
        ReaderDialogFixture f;
        f.runner.scripts.push_back([&](QDialog&) {
            // Cancel must find the worker blocked in a read, otherwise the stop would not be
            // tested.
            QTRY_VERIFY(f.reader.readPending());
            QTest::mouseClick(&f.cancelButton(), Qt::LeftButton);
        });
        QCOMPARE(f.dialog.ShowModalFor(PartitionKeys{}), int(QDialog::Rejected));
        // The stopped read reported a failure: no reader error for it.
        QVERIFY(f.messages.shown.isEmpty());
        QCOMPARE(f.reader.stopAllCalls(), 1);
        QCOMPARE(f.reader.closes(), 1);
        QCOMPARE(f.dialog.resultEntry().state, 0);

        // The next showing reads again.
        f.runner.scripts.push_back([&](QDialog&) {
            QVERIFY(f.confirm(kKeyA));
            QTest::mouseClick(&f.okButton(), Qt::LeftButton);
        });
        QCOMPARE(f.dialog.ShowModalFor(PartitionKeys{}), int(QDialog::Accepted));
        QCOMPARE(f.dialog.resultEntry().code, keyCodeFromOneWireId(kKeyA));
    }

    // The confirmed key reaches the result entry only through OK, so after Cancel the entry keeps
    // state 0.
    void cancelAfterAConfirmedReadStoresNothing()
    {
        ReaderDialogFixture f;
        f.runner.scripts.push_back([&](QDialog&) {
            QVERIFY(f.confirm(kKeyA));
            QVERIFY(f.cancelButton().isEnabled());
            QTest::mouseClick(&f.cancelButton(), Qt::LeftButton);
        });
        QCOMPARE(f.dialog.ShowModalFor(PartitionKeys{}), int(QDialog::Rejected));
        QCOMPARE(f.dialog.resultEntry().state, 0);
        QVERIFY(f.messages.shown.isEmpty());
        QCOMPARE(f.reader.closes(), 1);
    }

    void escapeIsCancel()
    {
        ReaderDialogFixture f;
        f.runner.scripts.push_back([&](QDialog& shown) {
            QTRY_VERIFY(f.reader.readPending());
            QTest::keyClick(&shown, Qt::Key_Escape);
        });
        QCOMPARE(f.dialog.ShowModalFor(PartitionKeys{}), int(QDialog::Rejected));
        QCOMPARE(f.reader.stopAllCalls(), 1);
        // The same clean-up as Cancel: the reader's port closed, nothing stored, nothing said.
        QCOMPARE(f.reader.closes(), 1);
        QCOMPARE(f.dialog.resultEntry().state, 0);
        QVERIFY(f.messages.shown.isEmpty());
        QVERIFY(!f.cancelButton().isEnabled());
    }

    // Cancel at whatever point the worker has reached (reading, counting, handing its completion
    // back) never waits on a worker that waits for the user-interface thread.
    void cancelAtAnyMomentNeverHangs_data()
    {
        QTest::addColumn<int>("touches");
        // Four counted reads confirm a key, so the range covers none, some, just enough and two to
        // spare.
        for (int touches = 0; touches <= 6; ++touches)
            QTest::addRow("%d touches before Cancel", touches) << touches;
    }

    void cancelAtAnyMomentNeverHangs()
    {
        QFETCH(int, touches);
        ReaderDialogFixture f;
        // Where the worker stands when Cancel arrives can vary from run to run, so each row tries
        // five times on the same dialog, which also has to start again after each cancel.
        for (int round = 0; round < 5; ++round) {
            f.runner.scripts.push_back([&](QDialog&) {
                for (int i = 0; i < touches; ++i) {
                    // The clock moves on without waiting for the worker, so how many of these
                    // touches have been counted by the click is not fixed.
                    f.reader.touch(kKeyA);
                    f.clock.advanceMs(301);
                }
                if (touches == 6)
                    f.reader.failRead();
                QTest::mouseClick(&f.cancelButton(), Qt::LeftButton);
            });
            const int result = f.dialog.ShowModalFor(PartitionKeys{});
            // Cancel, unless a reader error got there first and ended the dialog itself.
            QCOMPARE(result, int(QDialog::Rejected));
        }
        QVERIFY(!f.runner.leftOpen);
        QCOMPARE(f.reader.openPorts(), 0);
        // Each port opened in the five rounds has been closed again, whichever way the dialog
        // ended.
        QCOMPARE(f.reader.closes(), f.reader.opens());
    }
};

QTEST_MAIN(TestEnterKeyDialog)
#include "tst_enter_key_dialog.moc"
