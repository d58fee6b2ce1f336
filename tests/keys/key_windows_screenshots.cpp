// Shows each key window with sample data and photographs the screen with ImageMagick's `import`,
// for a look at the layout under Xvfb:
//   xvfb-run -a build/tests/keys/key_windows_screenshots OUTPUT_DIR
#include "DrivingDialogRunner.h"
#include "KeyFixtures.h"
#include "KeyWindowHelpers.h"
#include "ScriptedMessageService.h"

#include "data/CardDatabase.h"
#include "emulator/OneWireEmulator.h"
#include "platform/Clock.h"
#include "platform/OneWireIdentifier.h"
#include "ui/keys/TenterKeyDialog.h"
#include "ui/keys/TkeysForm.h"
#include "ui/keys/TmanualKeyDlg.h"

#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace k5t;
using namespace k5t::test;

namespace {

QString g_outputDir;

// The picture is of the root window, so the window is activated first and given 400 ms of event
// processing to be painted. QProcess::execute returns after `import` has ended, so the caller
// cannot change the window before the picture is taken.
void shoot(QWidget& window, const QString& name)
{
    window.activateWindow();
    QTest::qWait(400);
    QProcess::execute(QStringLiteral("import"),
                      {QStringLiteral("-window"), QStringLiteral("root"),
                       g_outputDir + QLatin1Char('/') + name + QStringLiteral(".png")});
}

}  // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    g_outputDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");

    QTemporaryDir dir;
    CardDatabase database(dir.filePath(QStringLiteral("ProgInfo_20.K5T")));
    Card& card = *database.cardInSlot(0);
    card.changedAt = 45000.5;
    // Entries 0, 2 and 3 are installed, which are rows 1, 3 and 4 of the table. Rows 2 and 5 stay
    // free for the two dialogs below, so neither button has an installed key to ask about.
    card.keys[0] = installedKey(1, {0x4d, 0x78, 0x2c, 0x51, 0x01, 0x00}, 45359.6);
    card.keys[2] = installedKey(17, {0xff, 0xff, 0xff, 0xff, 0xff, 0xff}, 45360.25);
    card.keys[3] = installedKey(2, {0x01, 0x02, 0x03, 0x04, 0x05, 0x06}, 45361.75);
    database.currentIndex = 0;

    ScriptedMessageService messages;
    DrivingDialogRunner runner;
    VirtualClock clock;
    EmulatedOneWire reader;
    TenterKeyDialog enterKeyDialog(reader, clock, messages, runner);
    // The script below touches the emulated reader itself, so the toucher has nothing to do.
    enterKeyDialog.setDemoKeyToucher([] {});
    TmanualKeyDlg manualKeyDlg(messages, runner, clock);
    TkeysForm keysForm(database, enterKeyDialog, manualKeyDlg, messages);

    keysForm.show();
    shoot(keysForm, QStringLiteral("keysForm-partition0"));
    control<QTabWidget>(keysForm, "TabControl1").setCurrentIndex(1);
    control<QTableWidget>(keysForm, "keysTab").setCurrentCell(2, 1);

    // Queued before the click, because the click returns only when the runner has finished with
    // the dialog.
    runner.scripts.push_back([](QDialog& dialog) {
        QTest::keyClicks(&control<QLineEdit>(dialog, "keyEdit"), QStringLiteral("0A1B2C3D4E5F"));
        shoot(dialog, QStringLiteral("manualKeyDlg"));
        QTest::mouseClick(&control<QPushButton>(dialog, "okButton"), Qt::LeftButton);
    });
    control<QTableWidget>(keysForm, "keysTab").setCurrentCell(5, 1);
    QTest::mouseClick(&control<QPushButton>(keysForm, "keyManualBtn"), Qt::LeftButton);
    shoot(keysForm, QStringLiteral("keysForm-partition1"));

    const OneWireId key = makeOneWireIdentifier(0x01, 0x0000'1A2B'3C4DULL);
    // Captures by reference are valid since the script runs inside the click below, while main's
    // locals are alive.
    runner.scripts.push_back([&](QDialog& dialog) {
        reader.touch(key);
        reader.touch(key);
        QTest::qWait(200);
        shoot(dialog, QStringLiteral("enterKeyDialog-reading"));
        // Reads too close together are not counted, so the virtual clock goes forward 301 ms
        // before each of the last two touches; the real waits only let the worker and the painting
        // catch up.
        clock.advanceMs(301);
        reader.touch(key);
        QTest::qWait(100);
        clock.advanceMs(301);
        reader.touch(key);
        QTest::qWait(200);
        shoot(dialog, QStringLiteral("enterKeyDialog-confirmed"));
        QTest::mouseClick(&control<QPushButton>(dialog, "okButton"), Qt::LeftButton);
    });
    control<QTableWidget>(keysForm, "keysTab").setCurrentCell(2, 1);
    QTest::mouseClick(&control<QPushButton>(keysForm, "keyEnterBtn"), Qt::LeftButton);
    return 0;
}
