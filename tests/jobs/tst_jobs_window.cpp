// The cable choice before a job, and closing the program while a job runs.
#include "JobsFixture.h"
#include "common/MainWindowAccess.h"

#include "common/BoundCardPatterns.h"

#include "link/JobTexts.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSemaphore>
#include <QTabWidget>
#include <QTest>

#include <algorithm>
#include <thread>

using namespace k5t;
using namespace k5t::test;

namespace {

// What the user reads, word for word: the program's own texts are what these tests check.
const QString kProgrammingSucceeded = QStringLiteral(
    "Программирование произведено успешно!\n\nВыключите УОО и снимите "
    "перемычку программирования.\nНа ПЦН удалите и снова поставьте УОО на "
    "обслуживание!");

// The identifier a card is stamped with: the CRC the image ends with.
std::uint16_t imageCrc(const QByteArray& image)
{
    const auto low = static_cast<std::uint8_t>(image.at(image.size() - 2));
    const auto high = static_cast<std::uint8_t>(image.at(image.size() - 1));
    return static_cast<std::uint16_t>(low | (high << 8));
}

}  // namespace

class JobsWindowTest : public QObject {
    Q_OBJECT

private slots:
    void readBackViewAndCableDialogAsBuilt();
    void readBackViewClosesOnlyThroughItsButton();
    void severalCablesAskOnceForTheRun_data();
    void severalCablesAskOnceForTheRun();
    void oneCableIsTakenWithoutAsking();
    void noCableAtFirstIsChosenLater();
    void closingDuringAJobEndsItQuietly_data();
    void closingDuringAJobEndsItQuietly();
    void readBackViewShowsEveryField_data();
    void readBackViewShowsEveryField();
};

void JobsWindowTest::readBackViewAndCableDialogAsBuilt()
{
    JobsFixture f;
    TForm2& view = *f.form2;
    QCOMPARE(view.windowTitle(), QStringLiteral("Считанные данные"));
    QCOMPARE(view.size(), QSize(1058, 408));
    QCOMPARE(view.versionEdit().text(), QStringLiteral("Н/Д"));
    QVERIFY(view.versionEdit().isReadOnly());
    QCOMPARE(view.findChild<QLabel*>(QStringLiteral("Label17"))->text(), QStringLiteral("- - -"));
    QVERIFY(!view.findChild<QWidget*>(QStringLiteral("powerCtrlOffCheck"))->isVisibleTo(&view));
    QVERIFY(!view.findChild<QWidget*>(QStringLiteral("caseCtrlOffCheck"))->isVisibleTo(&view));
    QCOMPARE(view.findChild<QComboBox*>(QStringLiteral("Cord1Part"))->count(), 4);
    auto* outputs = view.findChild<QTabWidget*>(QStringLiteral("PageControl2"));
    QVERIFY(outputs->isTabVisible(0) && outputs->isTabVisible(1) && !outputs->isTabVisible(2));
    for (int page = 0; page < outputs->count(); ++page)
        QVERIFY(!outputs->widget(page)->isEnabled());
    // No group takes input, the reserve console's neither: the view never writes anything back.
    for (QGroupBox* group : view.findChildren<QGroupBox*>()) {
        if (qobject_cast<QGroupBox*>(group->parentWidget()) != nullptr
            || group->objectName() == "GroupBox7")
            continue;
        QVERIFY2(!group->isEnabled(), qPrintable(group->objectName()));
    }
    QCOMPARE(view.findChild<QGroupBox*>(QStringLiteral("GroupBox8"))->title(),
             QStringLiteral("Резервный ПЦН"));

    QSet<QWidget*> labelled;
    for (QDialog* window :
         {static_cast<QDialog*>(f.form2.get()), static_cast<QDialog*>(f.ftdiDialog.get())})
        for (QLabel* label : window->findChildren<QLabel*>())
            labelled.insert(label->buddy());
    QList<QWidget*> fields;
    for (QDialog* window :
         {static_cast<QDialog*>(f.form2.get()), static_cast<QDialog*>(f.ftdiDialog.get())}) {
        for (QLineEdit* edit : window->findChildren<QLineEdit*>())
            fields.append(edit);
        for (QComboBox* list : window->findChildren<QComboBox*>())
            fields.append(list);
    }
    // A screen reader names each box after its label.
    QStringList named;
    for (QWidget* field : fields) {
        QVERIFY2(labelled.contains(field), qPrintable(field->objectName()));
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(field);
        QVERIFY2(accessible != nullptr && !accessible->text(QAccessible::Name).isEmpty(),
                 qPrintable(field->objectName()));
        named << field->objectName();
    }
    for (const char* name : {"versionEdit", "CodeUoo", "PassGsm2Edit", "Port2ResEdit", "Cord2Part",
                             "RelayComboBox2", "smsObjNameEdit", "devCombo"})
        QVERIFY2(named.contains(QLatin1String(name)), name);

    TftdiDialog& dialog = *f.ftdiDialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Выбор FTDI"));
    QVERIFY(!dialog.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!dialog.findChild<QComboBox*>(QStringLiteral("devCombo"))->isEditable());
    QVERIFY(dialog.findChild<QLabel*>(QStringLiteral("Label1"))->wordWrap());
    QCOMPARE(dialog.findChild<QPushButton*>(QStringLiteral("Button1"))->text(),
             QStringLiteral("OK"));
}

void JobsWindowTest::readBackViewClosesOnlyThroughItsButton()
{
    JobsFixture f;
    TForm2& view = *f.form2;
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QTest::keyClick(&view, Qt::Key_Escape);
    QVERIFY(view.isVisible());
    view.close();  // what the window manager's close asks for
    QVERIFY(view.isVisible());
    QTest::mouseClick(view.findChild<QPushButton*>(QStringLiteral("Button1")), Qt::LeftButton);
    QVERIFY(!view.isVisible());
    QCOMPARE(view.result(), int(QDialog::Accepted));
}

void JobsWindowTest::readBackViewShowsEveryField_data()
{
    QTest::addColumn<bool>("patternA");
    QTest::newRow("pattern A") << true;
    QTest::newRow("pattern B, the complement") << false;
}

// The record a device gives back is laid out as a card's first bytes; the view shows each field
// it has in its own control.
void JobsWindowTest::readBackViewShowsEveryField()
{
    QFETCH(bool, patternA);
    const Card card = boundCardPattern(patternA ? CardPattern::A : CardPattern::B);
    ReadBackRecord record{};
    const auto bytes = cardBytes(card);
    std::copy(bytes.begin(), bytes.begin() + 347, record.begin());
    const Text<11> number = card.cardNumber;  // the image's header starts with the card number
    std::transform(number.begin(), number.end(), record.begin(),
                   [](char c) { return static_cast<std::uint8_t>(c); });
    const std::uint8_t stamp[] = {5, 3, 19, 14, 7, 9};
    std::copy(std::begin(stamp), std::end(stamp), record.begin() + 12);
    record[385] = 0xEF;
    record[386] = 0xBE;

    JobsFixture f;
    TForm2& view = *f.form2;
    view.fillReadBackView(record);
    verifyShown(view, sharedShownValues(card));
    QCOMPARE(view.findChild<QLineEdit*>(QStringLiteral("ProgID1"))->text(), QStringLiteral("BEEF"));
    QCOMPARE(view.findChild<QLabel*>(QStringLiteral("Label17"))->text(),
             QStringLiteral("5.3.19 14:7:9"));
}

void JobsWindowTest::severalCablesAskOnceForTheRun_data()
{
    QTest::addColumn<bool>("closedWithOk");
    QTest::newRow("OK") << true;
    QTest::newRow("Escape: the serial shown is taken all the same") << false;
}

void JobsWindowTest::severalCablesAskOnceForTheRun()
{
    QFETCH(bool, closedWithOk);
    JobsFixture f({{0, viewedCard(2)}});
    f.attachSecondCable();
    QStringList offered;
    int selectedFirst = -1;
    QString dialogText;
    f.dialogs.scripts.push_back([&](QDialog& dialog) {
        auto* list = dialog.findChild<QComboBox*>(QStringLiteral("devCombo"));
        for (int i = 0; i < list->count(); ++i)
            offered << list->itemText(i);
        selectedFirst = list->currentIndex();
        dialogText = dialog.findChild<QLabel*>(QStringLiteral("Label1"))->text();
        list->setCurrentIndex(1);
        if (closedWithOk)
            QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("Button1")),
                              Qt::LeftButton);
        else
            QTest::keyClick(&dialog, Qt::Key_Escape);
    });

    f.click("ProgBtn");
    QVERIFY(f.waitForJobsToEnd());

    QCOMPARE(f.dialogs.runs, 1);
    QCOMPARE(f.ftdiDialog->windowTitle(), QStringLiteral("Выбор FTDI"));
    QCOMPARE(dialogText, QStringLiteral("Обнаружено более 1го FTDI кабеля. Выберите серийный номер "
                                        "кабеля, который будет использоваться утилитой:"));
    QCOMPARE(offered, (QStringList{"FT123456", "FT999999"}));
    QCOMPARE(selectedFirst, 0);
    QCOMPARE(TForm1TestAccess::cableSerial(*f.window), QStringLiteral("FT999999"));
    QCOMPARE(f.otherDevice.completedWrites(), 1);
    QCOMPARE(f.messages.lastText(), kProgrammingSucceeded);

    // Later jobs keep the choice without asking, even when the cables attached change.
    f.driver.detachAll();
    f.driver.attach("FT123456", f.device);
    f.driver.attach("FT999999", f.otherDevice);
    f.driver.attach("FT000001", f.device);
    f.click("ProgBtn");
    QVERIFY(f.waitForJobsToEnd());
    QCOMPARE(f.dialogs.runs, 1);
    QCOMPARE(f.otherDevice.completedWrites(), 2);
    QCOMPARE(f.device.completedWrites(), 0);
}

void JobsWindowTest::oneCableIsTakenWithoutAsking()
{
    JobsFixture f({{0, viewedCard(2)}});
    f.click("ProgBtn");
    QVERIFY(f.waitForJobsToEnd());
    QCOMPARE(f.dialogs.runs, 0);
    QCOMPARE(TForm1TestAccess::cableSerial(*f.window), QStringLiteral("FT123456"));
    QCOMPARE(f.device.completedWrites(), 1);
}

void JobsWindowTest::noCableAtFirstIsChosenLater()
{
    JobsFixture f({{0, viewedCard(2)}});
    f.driver.detachAll();
    f.click("ProgBtn");
    QVERIFY(f.waitForJobsToEnd());
    QVERIFY(TForm1TestAccess::cableSerial(*f.window).isEmpty());
    QVERIFY(f.messages.lastText().contains(QStringLiteral("Кабель FTDI не найден.")));

    f.driver.attach("FT555555", f.device);
    f.click("ProgBtn");
    QVERIFY(f.waitForJobsToEnd());
    QCOMPARE(TForm1TestAccess::cableSerial(*f.window), QStringLiteral("FT555555"));
    QCOMPARE(f.messages.lastText(), kProgrammingSucceeded);
}

void JobsWindowTest::closingDuringAJobEndsItQuietly_data()
{
    QTest::addColumn<bool>("reading");
    QTest::addColumn<bool>("heldMidTransfer");
    QTest::newRow("programming, mid-write") << false << true;
    QTest::newRow("reading, mid-read") << true << true;
    QTest::newRow("programming, hand-back waiting") << false << false;
    QTest::newRow("reading, hand-back waiting") << true << false;
}

// The window waits for the job without waiting on a hand-back that waits for it: no hang, no
// message once the window is going, no thread left behind.
void JobsWindowTest::closingDuringAJobEndsItQuietly()
{
    QFETCH(bool, reading);
    QFETCH(bool, heldMidTransfer);
    JobsFixture f({{0, viewedCard(2)}});
    f.window->show();
    QSemaphore transferDone;
    if (heldMidTransfer) {
        f.holdJobsMidTransfer();
    } else {
        f.device.setRequestObserver([&transferDone](const ProgrammingRequest& request) {
            if (request.kind == HostMessageKind::Frame && request.frameDataLength == 0)
                transferDone.release();  // the end frame of a write
        });
    }

    f.click(reading ? "SpeedButton1" : "ProgBtn");
    std::thread releaser;
    if (heldMidTransfer) {
        QVERIFY(f.clock.waitForHeldThread());
        // Let the job go while the window is already waiting for it.
        releaser = std::thread([&f] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            f.clock.releaseAll();
        });
    } else if (!reading) {
        QVERIFY(transferDone.tryAcquire(1, 20'000));
        // The job now reads "OK" and asks for its hand-back, which no event loop runs.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }

    QVERIFY(f.window->close());
    if (releaser.joinable())
        releaser.join();

    QCOMPARE(TForm1TestAccess::jobThreadCount(*f.window), 0);
    QVERIFY(f.messages.shown.isEmpty());
    QCOMPARE(f.dialogs.runs, 0);
    QCOMPARE(f.driver.openHandleCount(), 0);
    QTest::qWait(20);  // nothing queued by the job may run later either
    QVERIFY(f.messages.shown.isEmpty());
    // A write that completed all the same is recorded in the card and its file, unannounced; one
    // stopped in time leaves the card as it was. Held mid-write, the job may be stopped before
    // or after its end frame, whichever the close reaches first.
    if (!heldMidTransfer && !reading)
        QCOMPARE(f.device.completedWrites(), 1);
    const std::uint16_t expected =
        f.device.completedWrites() == 1 ? imageCrc(f.device.writtenImage()) : 0;
    QCOMPARE(std::uint16_t{f.database->card(0).progId}, expected);
    QCOMPARE(std::uint16_t{f.storedCard(0).progId}, expected);
}

QTEST_MAIN(JobsWindowTest)
#include "tst_jobs_window.moc"
