/*
 * Drives the control window against an emulated device and checks what it shows, logs and sends.
 * Most tests build a WindowBench, open it, change the device, then alternate link steps with
 * window ticks: a link step moves requests and answers over the cable, and a window tick takes the
 * worker's results into the widgets. Because the test calls the timer handlers itself, it can stop
 * between a request, its answer and its display. The last test instead runs the window with its
 * own worker thread and a real clock.
 */
#include "control/LinkError.h"
#include "emulator/ControlDevice.h"
#include "emulator/EmulatedD2xx.h"
#include "ui/control/TForm4.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

using namespace k5t;

namespace {

// The control window over a link that the test steps itself, in virtual time, against the
// emulated device: no thread, so every tick happens exactly when the test says.
struct WindowBench {
    // Declaration order matters: the device and the cable use the clock, and the form's link uses
    // both cable and clock, so the form is built last and destroyed first.
    VirtualClock clock;
    ControlDevice device{clock};
    EmulatedD2xx cable{clock};
    TForm4 form{std::make_unique<ControlLink>(cable, clock), clock};

    // The form already exists when the device is attached. That is early enough, because the cable
    // opens at the first link step, in open().
    WindowBench() { cable.attach("FTCTRL01", device, "K5T control cable"); }

    // Gives null when no child has this name and type. The callers use the result unchecked, so a
    // widget renamed in the form crashes the test instead of failing a comparison.
    template <typename T>
    T* find(const char* name)
    {
        return form.findChild<T*>(QLatin1String(name));
    }
    QString gridRow(int row) { return find<QTableWidget>("cordsGrid")->item(row, 0)->text(); }
    QPushButton* button(const char* name) { return find<QPushButton>(name); }
    // Splitting an empty string would give a list with one empty line, so an empty log is turned
    // into an empty list to keep the line counts right.
    QStringList logLines()
    {
        const QString text = find<QPlainTextEdit>("ismLog")->toPlainText();
        return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
    }

    void open()
    {
        form.show();
        form.worker().runLinkStep();  // the cable opens
    }
    // Link passes and window ticks, until the worker has nothing left for the window.
    void settle(int rounds = 200)
    {
        // At least four rounds run, since the break needs round > 2; a result taken by a tick may
        // itself queue a request, as a waiting key does. The limit ends the loop even if something
        // stays pending, and nothing reports that.
        for (int round = 0; round < rounds; ++round) {
            form.worker().runLinkStep();
            form.Timer1Timer();
            if (form.worker().PendingCount() == 0 && round > 2)
                break;
        }
        // An empty queue does not mean that the window has taken every result, so a few more ticks
        // follow without link steps.
        for (int tick = 0; tick < 10; ++tick)
            form.Timer1Timer();
    }
    void requestState()
    {
        form.Timer2Timer();
        settle();
    }
};

}  // namespace

class ControlWindowTest : public QObject {
    Q_OBJECT

private slots:
    void loopLines_data()
    {
        QTest::addColumn<int>("loop1");
        QTest::addColumn<int>("loop2");
        QTest::addColumn<QString>("row1");
        QTest::addColumn<QString>("row2");
        // The limit itself counts as over: 60000 and 65535 both show >60 КОм, while 59999 is still
        // shown in ohms. A short, 0, is shown as an ordinary value.
        QTest::newRow("open and just below") << 65535 << 59999 << QStringLiteral("Шлейф 1: >60 КОм")
                                             << QStringLiteral("Шлейф 2: 59999 Ом");
        QTest::newRow("threshold and short")
            << 60000 << 0 << QStringLiteral("Шлейф 1: >60 КОм") << QStringLiteral("Шлейф 2: 0 Ом");
        QTest::newRow("ordinary") << 4700 << 2200 << QStringLiteral("Шлейф 1: 4700 Ом")
                                  << QStringLiteral("Шлейф 2: 2200 Ом");
    }
    void loopLines()
    {
        QFETCH(int, loop1);
        QFETCH(int, loop2);
        QFETCH(QString, row1);
        QFETCH(QString, row2);
        WindowBench bench;
        // The columns are int but the device takes 16 bits, so a row's values must stay within 0
        // to 65535 or the cast would wrap them.
        bench.device.setLoopOhms(1, std::uint16_t(loop1));
        bench.device.setLoopOhms(2, std::uint16_t(loop2));
        bench.open();
        bench.requestState();
        QCOMPARE(bench.gridRow(1), row1);
        QCOMPARE(bench.gridRow(2), row2);
        for (const int untouched : {0, 3, 4})
            QCOMPARE(bench.gridRow(untouched), QString());
        QVERIFY(bench.logLines().isEmpty());  // a state answer logs nothing
    }

    void simTwoAndButtonsFromTheState()
    {
        WindowBench bench;
        bench.open();
        // Checked beforehand, so that finding it unchecked below shows that the state cleared it.
        bench.button("guardLedBtn")->setChecked(true);
        // Bit 7 alone: the SIM field must read 2 and all five buttons must be up. 0x1F below is
        // the reverse, with the five low bits set and bit 7 clear, giving SIM 1 and five buttons
        // down.
        bench.device.setOutputs(0x80);
        bench.requestState();
        QCOMPARE(bench.find<QLineEdit>("simNumEdit")->text(), QStringLiteral("2"));
        for (const char* name :
             {"relay1Btn", "zoomerBtn", "guardLedBtn", "redLedbtn", "greenLedBtn"})
            QVERIFY2(!bench.button(name)->isChecked(), name);

        bench.device.setOutputs(0x1F);
        bench.requestState();
        QCOMPARE(bench.find<QLineEdit>("simNumEdit")->text(), QStringLiteral("1"));
        for (const char* name :
             {"relay1Btn", "zoomerBtn", "guardLedBtn", "redLedbtn", "greenLedBtn"})
            QVERIFY2(bench.button(name)->isChecked(), name);
        QCOMPARE(bench.device.requestCount(0x03), 0);  // showing the state sent nothing
    }

    void waitingKeyIsFetchedWhileTheButtonsWait()
    {
        WindowBench bench;
        bench.open();
        bench.device.setOutputs(0x01);
        bench.device.touchKey({0x01, 0x9A, 0xBC, 0xDE, 0xF0, 0x12, 0x00, 0xE4});
        bench.form.Timer2Timer();
        // Up to the state answer only: the key request it causes is then pending.
        for (int round = 0; round < 100 && bench.gridRow(1).isEmpty(); ++round) {
            bench.form.worker().runLinkStep();
            bench.form.Timer1Timer();
        }
        // The one pending command is the key request. While it waits, relay1Btn stays up although
        // the device has output bit 0 set, yet the SIM number is already taken from the same
        // answer.
        QCOMPARE(bench.form.worker().PendingCount(), 1);
        QVERIFY(!bench.button("relay1Btn")->isChecked());
        QCOMPARE(bench.find<QLineEdit>("simNumEdit")->text(), QStringLiteral("1"));

        bench.settle();
        // One touch leads to one key request, however many rounds settle() runs. In the field
        // below each byte is two hex digits and a space, the last one included.
        QCOMPARE(bench.device.requestCount(0x02), 1);
        QCOMPARE(bench.find<QLineEdit>("keyTMEdit")->text(),
                 QStringLiteral("01 9A BC DE F0 12 00 E4 "));
        QVERIFY(bench.form.keyTimer()->isActive());
        QCOMPARE(bench.logLines().size(), 1);
        QVERIFY(bench.logLines().front().endsWith(QStringLiteral(" > Получен код ключа IButton")));

        bench.requestState();  // nothing pending now: the buttons follow the device
        QVERIFY(bench.button("relay1Btn")->isChecked());
    }

    void keyFieldFlashesThreeTimes()
    {
        WindowBench bench;
        auto* label = bench.find<QLabel>("keyTMLabel");
        auto* edit = bench.find<QLineEdit>("keyTMEdit");
        bench.open();
        bench.device.touchKey({});
        bench.form.worker().RequestKey();
        bench.settle();
        QVERIFY(bench.form.keyTimer()->isActive());
        // Odd steps light the field, red on yellow, and even steps put it back to black on white.
        // Steps 1, 3 and 5 are thus the three flashes, and by the end of step 6 the timer has
        // stopped.
        for (int step = 1; step <= 6; ++step) {
            bench.form.keyTMTimerTimer();
            const bool lit = step % 2 == 1 && step <= 5;
            QCOMPARE(label->palette().color(QPalette::WindowText),
                     lit ? QColor(Qt::red) : QColor(Qt::black));
            QCOMPARE(edit->palette().color(QPalette::Base),
                     lit ? QColor(Qt::yellow) : QColor(Qt::white));
        }
        QVERIFY(!bench.form.keyTimer()->isActive());

        // A further key during the flashing starts the count again.
        bench.form.worker().RequestKey();
        bench.settle();
        // One step into the flash, so the count has moved before the second key arrives and the
        // zero below can only come from a restart.
        bench.form.keyTMTimerTimer();
        bench.form.worker().RequestKey();
        bench.settle();
        QCOMPARE(bench.form.flashCount(), 0);
        QVERIFY(bench.form.keyTimer()->isActive());
    }

    void outputAndSimButtonsDriveTheDevice()
    {
        WindowBench bench;
        bench.open();
        QTest::mouseClick(bench.button("zoomerBtn"), Qt::LeftButton);
        QVERIFY(bench.button("zoomerBtn")->isChecked());
        bench.settle();
        // The click sets bit 1. Choosing the second SIM then adds bit 7 and keeps it, 0x02 to
        // 0x82, and releasing the button clears bit 1 alone, 0x82 to 0x80.
        QCOMPARE(bench.device.outputs(), 0x02);
        QCOMPARE(bench.logLines().size(), 1);
        QVERIFY(bench.logLines().back().endsWith(
            QStringLiteral(" > Установлено значение выходов: 02 ")));

        QTest::mouseClick(bench.button("sim2Btn"), Qt::LeftButton);
        bench.settle();
        QCOMPARE(bench.device.outputs(), 0x82);
        QCOMPARE(bench.find<QLineEdit>("simNumEdit")->text(), QStringLiteral("2"));

        QTest::mouseClick(bench.button("zoomerBtn"), Qt::LeftButton);
        bench.settle();
        QCOMPARE(bench.device.outputs(), 0x80);
        QVERIFY(!bench.button("zoomerBtn")->isChecked());
    }

    void errorsAreLoggedWithTheTime()
    {
        WindowBench bench;
        bench.open();
        bench.device.setSilent(true);
        bench.requestState();
        QCOMPARE(bench.logLines().size(), 1);
        // Anchored at both ends, so nothing may follow the command number. The hour may have one
        // digit; minutes and seconds have two.
        static const QRegularExpression line(
            QStringLiteral("^\\d{1,2}:\\d\\d:\\d\\d > Таймаут ожидания ответа, cmd = 1$"));
        QVERIFY2(line.match(bench.logLines().front()).hasMatch(),
                 qPrintable(bench.logLines().front()));
    }

    void clearingAndReopeningEmptyTheLog()
    {
        WindowBench bench;
        bench.open();
        bench.device.setSilent(true);
        bench.requestState();
        QCOMPARE(bench.logLines().size(), 1);
        QTest::mouseClick(bench.button("Button1"), Qt::LeftButton);
        QVERIFY(bench.logLines().isEmpty());

        // Leaves a line in the log, and the next call a request in the queue, so that finding both
        // empty after reopening means something.
        bench.requestState();
        bench.form.worker().RequestState();
        bench.form.close();
        // close() stops the link at once, but the cable handle is released by the worker's next
        // step.
        QVERIFY(!bench.form.worker().IsLinkRunning());
        bench.form.worker().runLinkStep();  // the worker closes the cable
        QCOMPARE(bench.cable.openHandleCount(), 0);
        bench.form.Timer2Timer();  // closed: nothing is requested
        bench.form.show();
        QVERIFY(bench.logLines().isEmpty());
        QVERIFY(bench.form.worker().IsLinkRunning());
        QCOMPARE(bench.form.worker().PendingCount(), 0);
        bench.form.worker().runLinkStep();
        // The second opening shows that the reopened window really connects again and does not go
        // on with the old handle.
        QCOMPARE(bench.cable.openCount(), 2);
    }

    void hiddenWindowTakesNoResults()
    {
        WindowBench bench;
        bench.open();
        bench.form.worker().RequestState();
        // Only the worker is stepped, so the answer arrives while no window tick has taken it.
        for (int step = 0; step < 20; ++step)
            bench.form.worker().runLinkStep();
        bench.form.hide();
        bench.form.Timer1Timer();
        QCOMPARE(bench.gridRow(1), QString());
        // The answer was there all along: shown again, the window takes it.
        bench.form.show();
        bench.form.Timer1Timer();
        QCOMPARE(bench.gridRow(1), QStringLiteral("Шлейф 1: 4700 Ом"));
    }

    // The once-a-second request keeps the queue short: it asks nothing while a command waits to
    // go out or for its answer, and nothing while the window is closed.
    void stateIsRequestedOnlyWhenNothingIsPending()
    {
        WindowBench bench;
        bench.open();
        bench.form.worker().RequestState();
        bench.form.Timer2Timer();  // queued, not yet sent
        QCOMPARE(bench.form.worker().PendingCount(), 1);
        bench.form.worker().runLinkStep();  // sent; its answer is awaited
        bench.form.Timer2Timer();
        // A command that was sent still counts as pending until its answer comes, so this tick
        // adds nothing. The device's count of one request, after settling, confirms it for both
        // ticks.
        QCOMPARE(bench.form.worker().PendingCount(), 1);
        bench.settle();
        QCOMPARE(bench.device.requestCount(0x01), 1);

        bench.form.Timer2Timer();  // nothing pending: one request
        QCOMPARE(bench.form.worker().PendingCount(), 1);
        bench.settle();
        QCOMPARE(bench.device.requestCount(0x01), 2);

        bench.form.close();
        bench.form.Timer2Timer();
        QCOMPARE(bench.form.worker().PendingCount(), 0);
    }

    void editsHaveTheirLabels()
    {
        WindowBench bench;
        QCOMPARE(bench.find<QLabel>("Label70")->buddy(), bench.find<QLineEdit>("simNumEdit"));
        QCOMPARE(bench.find<QLabel>("keyTMLabel")->buddy(), bench.find<QLineEdit>("keyTMEdit"));
        QCOMPARE(bench.form.windowTitle(), QStringLiteral("Контроль"));
        QCOMPARE(bench.form.timer1()->interval(), 10);
        QCOMPARE(bench.form.timer2()->interval(), 1000);
    }

    // The timers run only while the window is shown; closing it ends a key flash at once, in the
    // colours the flash ends with.
    void timersRunOnlyWhileShown()
    {
        WindowBench bench;
        // In this order: result timer, state request timer, key flash timer.
        const auto active = [&bench] {
            return QList<bool>{bench.form.timer1()->isActive(), bench.form.timer2()->isActive(),
                               bench.form.keyTimer()->isActive()};
        };
        QCOMPARE(active(), (QList<bool>{false, false, false}));
        bench.open();
        QCOMPARE(active(), (QList<bool>{true, true, false}));
        bench.device.touchKey({});
        bench.form.worker().RequestKey();
        bench.settle();
        QVERIFY(bench.form.keyTimer()->isActive());
        bench.form.keyTMTimerTimer();  // lit
        bench.form.close();
        QCOMPARE(active(), (QList<bool>{false, false, false}));
        QCOMPARE(bench.find<QLabel>("keyTMLabel")->palette().color(QPalette::WindowText),
                 QColor(Qt::black));
        QCOMPARE(bench.find<QLineEdit>("keyTMEdit")->palette().color(QPalette::Base),
                 QColor(Qt::white));
        bench.form.show();
        // The flash cut short by closing does not resume when the window is shown again.
        QCOMPARE(active(), (QList<bool>{true, true, false}));
    }

    void windowWithItsWorkerThreadShowsTheDevice()
    {
        RealClock clock;
        ControlDevice device(clock);
        device.setLoopOhms(1, 1234);
        EmulatedD2xx cable(clock);
        cable.attach("FTCTRL01", device);
        {
            // The inner scope destroys the form, and its worker with it, while the cable, device
            // and clock it uses still exist; the handle count can then be checked.
            TForm4 form(cable, clock);
            form.show();
            // Asks for the state now instead of waiting a second for the timer. QTRY_COMPARE below
            // runs the event loop, so here the window's own timer takes the answer.
            form.Timer2Timer();
            auto* grid = form.findChild<QTableWidget*>(QStringLiteral("cordsGrid"));
            QTRY_COMPARE(grid->item(1, 0)->text(), QStringLiteral("Шлейф 1: 1234 Ом"));
            form.close();
        }
        QCOMPARE(cable.openHandleCount(), 0);  // the worker closed it before its thread ended
    }
};

// The widgets need a QApplication, which this macro creates. The moc file is included because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(ControlWindowTest)
#include "tst_control_window.moc"
