// Programming a card into a device from the main window: the outcomes, the stop, the progress bar
// and a stopped job that ends after a newer one has started.
#include "JobsFixture.h"
#include "common/MainWindowAccess.h"

#include "common/FileSizeLimit.h"

#include "data/DayDate.h"
#include "data/Text1251.h"
#include "link/JobTexts.h"
#include "ui/main/CardListText.h"

#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSemaphore>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <thread>

using namespace k5t;
using namespace k5t::test;

namespace {

// What the user reads, word for word: the program's own texts are what these tests check.
const QString kProgrammingSucceeded = QStringLiteral(
    "Программирование произведено успешно!\n\nВыключите УОО и снимите "
    "перемычку программирования.\nНа ПЦН удалите и снова поставьте УОО на "
    "обслуживание!");
// The same reason text serves both sides of the link: a programming job that finds no cable shows
// it inside its failure message, so it is compared as part of a longer string and not on its own.
const QString kNoCable = QStringLiteral("Кабель FTDI не найден.");
const QString kDriverNotResponding = QStringLiteral(
    "Драйвер FTDI не отвечает.\nПроверьте наличие драйвера и перезапустите "
    "программу.");
const QString kDeviceErrorWhileProgramming =
    QStringLiteral("УОО вернул ошибку при программировании");
const QString kLinkError = QStringLiteral("Ошибка при обращении к устройству FTDI.");
const QString kProgrammingStopped = QStringLiteral(
    "Программирование ОСТАНОВЛЕНО! УОО K5T остался не "
    "запрограммированным.\n\nПроверьте, что перемычка программирования "
    "установлена,а 1-й вывод кабеля FTDI соответствует 1-му контакту на "
    "плате УОО K5T. Передерните питание УОО и повторите попытку "
    "программирования.");
// Shown as the third message when the device took the card and the disk did not, after the success
// message and the write error. It asks for a repeat, because a second run of the same card is what
// brings the file and the device together again.
const QString kProgrammedButNotSaved = QStringLiteral(
    "УОО запрограммирован, но база карточек НЕ ЗАПИСАНА на диск: в файле базы эта карточка не "
    "отмечена как запрограммированная.\n\nОсвободите место на диске или проверьте права на запись "
    "в папку базы, затем запрограммируйте УОО этой карточкой ещё раз, чтобы база и УОО "
    "совпадали.");

}  // namespace

namespace {

// The id a card carries before a job. It differs from zero, so a test can tell a stamp that moved
// it to prevProgId from a field that was never filled, and can prove after a failure that progId
// was left alone.
constexpr std::uint16_t kOldProgId = 0x1234;

// Generation 2 is the default because most tests here do not depend on the layout; the success
// test passes 0, 1 and 2 to cover the three image lengths.
Card programmableCard(int generation = 2)
{
    Card card = viewedCard(generation);
    card.progId = kOldProgId;
    return card;
}

// Reads the checksum from the last two bytes, low byte first: an image ending in 0x34 0x12 gives
// 0x1234. The image must hold at least two bytes, so call this after a write has completed.
std::uint16_t crcAtEnd(const QByteArray& image)
{
    // The cast to an unsigned byte comes before the widening. Where char is signed, a byte such as
    // 0x90 would otherwise become negative and fill the high half of the result with ones.
    const auto low = static_cast<std::uint8_t>(image.at(image.size() - 2));
    const auto high = static_cast<std::uint8_t>(image.at(image.size() - 1));
    return static_cast<std::uint16_t>(low | (high << 8));
}

// What the buttons show once no job is running.
void verifyIdleControls(const JobsFixture& f)
{
    QCOMPARE(f.control<QPushButton>("ProgBtn").text(), QStringLiteral("Программировать"));
    QCOMPARE(f.control<QPushButton>("SpeedButton1").text(), QStringLiteral("Считать"));
    QVERIFY(f.control<QPushButton>("ProgBtn").isEnabled());
    QVERIFY(f.control<QPushButton>("SpeedButton1").isEnabled());
    QVERIFY(f.control<QPushButton>("BitBtn1").isEnabled());
    QVERIFY(f.control<QTableView>("SetsGrid").isEnabled());
    QVERIFY(f.control<QProgressBar>("Progress").isHidden());
    // A hidden bar could still keep its last position and start the next job from there, so the
    // value is checked as well as the visibility.
    QCOMPARE(f.control<QProgressBar>("Progress").value(), 0);
    QVERIFY(!TForm1TestAccess::progressTimer(*f.window).isActive());
    QVERIFY(!TForm1TestAccess::programmingActive(*f.window));
}

// The state while a job runs: the programming button has turned into the stop button, and the ways
// to read, edit or pick another row are shut. A failed check returns from this helper and not from
// the calling test, which then runs on but is still reported as failed.
void verifyRunningControls(const JobsFixture& f)
{
    QCOMPARE(f.control<QPushButton>("ProgBtn").text(), QStringLiteral("Остановить"));
    QVERIFY(!f.control<QPushButton>("SpeedButton1").isEnabled());
    QVERIFY(!f.control<QPushButton>("BitBtn1").isEnabled());
    QVERIFY(!f.control<QTableView>("SetsGrid").isEnabled());
    QVERIFY(!f.control<QProgressBar>("Progress").isHidden());
    QVERIFY(TForm1TestAccess::progressTimer(*f.window).isActive());
    QVERIFY(TForm1TestAccess::programmingActive(*f.window));
}

}  // namespace

// Qt Test runs the private slots one by one in the order declared. A slot ending in _data fills
// the table for the slot of the same name without the suffix, which then runs once per row.
class JobsProgrammingTest : public QObject {
    Q_OBJECT

private slots:
    void successStampsTheCardAndSavesIt_data();
    void successStampsTheCardAndSavesIt();
    void failureTellsTheReasonAndChangesNothing_data();
    void failureTellsTheReasonAndChangesNothing();
    void emptySlotStartsNoJob();
    void stopDuringTheWriteIsToldOnce();
    void stopAfterTheDeviceTookTheCardStillStampsIt_data();
    void stopAfterTheDeviceTookTheCardStillStampsIt();
    void lateStoppedJobLeavesTheNewerOneAlone();
    void cardTheFileCannotRecordIsToldPlainly();
    void searchDuringTheJobLeavesOtherCardsUnstamped();
    void progressCyclesWhileRunningAndResets();
};

// Pairs each firmware generation with the full length of its image in bytes, checksum included. A
// change to a layout that alters its size shows up here first.
void JobsProgrammingTest::successStampsTheCardAndSavesIt_data()
{
    QTest::addColumn<int>("generation");
    QTest::addColumn<int>("imageLength");
    QTest::newRow("до 20.10") << 0 << 301;
    QTest::newRow("20.10 - 20.13") << 1 << 342;
    QTest::newRow("20.14 и выше") << 2 << 387;
}

void JobsProgrammingTest::successStampsTheCardAndSavesIt()
{
    QFETCH(int, generation);
    QFETCH(int, imageLength);
    JobsFixture f({{0, programmableCard(generation)}});
    // Taken before the click, so that the stamp must lie between this moment and the one read
    // after the job. An exact time cannot be expected, since the job sleeps on the same clock.
    const double before = daysFromDateTime(f.clock.now());
    // Grid rows count from 1 and card slots from 0, so row 1 shows slot 0. Column 5 is the cell
    // the stamp fills; it has to start empty for the later check to mean anything.
    QVERIFY(f.cell(1, 5).isEmpty());

    f.click("ProgBtn");
    QVERIFY(f.waitForJobsToEnd());

    QCOMPARE(f.device.completedWrites(), 1);
    QCOMPARE(f.device.writtenImage().size(), imageLength);
    // The expected id comes from the bytes the device received, not from the card, so the checks
    // below compare two independent ends of the transfer.
    const std::uint16_t written = crcAtEnd(f.device.writtenImage());
    QCOMPARE(f.messages.shown.size(), 1);
    QCOMPARE(f.messages.lastTitle(), QStringLiteral("Операция завершена"));
    QCOMPARE(f.messages.lastText(), kProgrammingSucceeded);
    const Card& card = f.database->card(0);
    // The braces hand QCOMPARE a copy: it takes its arguments by reference, and a reference cannot
    // be bound to a packed field of the card.
    QCOMPARE(std::uint16_t{card.prevProgId}, kOldProgId);
    QCOMPARE(std::uint16_t{card.progId}, written);
    QVERIFY(card.programmedAt >= before && card.programmedAt <= daysFromDateTime(f.clock.now()));
    QCOMPARE(f.cell(1, 5), cardListCellText(card, 5));
    QVERIFY(!f.cell(1, 5).isEmpty());
    // The id is shown as four upper-case hex digits padded with zeros, so 0x0a3f reads "0A3F".
    QCOMPARE(f.control<QLineEdit>("ProgID1").text(),
             QStringLiteral("%1").arg(written, 4, 16, QLatin1Char('0')).toUpper());
    // Read back from the database file, which proves that the job saved the stamp and did not
    // merely change the card in memory.
    const Card saved = f.storedCard(0);
    QCOMPARE(std::uint16_t{saved.progId}, written);
    QCOMPARE(std::uint16_t{saved.prevProgId}, kOldProgId);
    QCOMPARE(f.driver.lastOpenedSerial(), QByteArray("FT123456"));
    verifyIdleControls(f);
}

// The first column is a keyword that the test turns into a fault, the second the reason the user
// must read. Several faults share one reason: a silent device is told the same way as one that
// answers with an error.
void JobsProgrammingTest::failureTellsTheReasonAndChangesNothing_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("reason");
    QTest::newRow("no cable") << "no cable" << kNoCable;
    QTest::newRow("open fails") << "open fails" << kDriverNotResponding;
    QTest::newRow("line setting fails") << "baud fails" << kDriverNotResponding;
    QTest::newRow("device says ERROR") << "error on write" << kDeviceErrorWhileProgramming;
    QTest::newRow("device falls silent") << "silent" << kDeviceErrorWhileProgramming;
    QTest::newRow("cable vanishes") << "vanishes" << kLinkError;
}

void JobsProgrammingTest::failureTellsTheReasonAndChangesNothing()
{
    QFETCH(QString, setup);
    QFETCH(QString, reason);
    // The fault is set after the fixture is built and before the click, so the window starts up
    // normally and the job is what meets it. A keyword matched by no branch sets no fault, and the
    // test then fails on the success message.
    JobsFixture f({{0, programmableCard()}});
    if (setup == "no cable")
        f.driver.detachAll();
    else if (setup == "open fails")
        f.driver.failCall(EmulatedD2xx::Call::OpenEx);
    else if (setup == "baud fails")
        f.driver.failCall(EmulatedD2xx::Call::SetBaudRate);
    else if (setup == "error on write")
        f.device.setFault(ProgrammingFault::ErrorOnWrite);
    else if (setup == "silent")
        f.device.setFault(ProgrammingFault::SilentDuringWrite);
    else if (setup == "vanishes")
        f.device.setFault(ProgrammingFault::PortVanishesDuringWrite);

    f.click("ProgBtn");
    QVERIFY(f.waitForJobsToEnd());

    QCOMPARE(f.messages.shown.size(), 1);
    QCOMPARE(f.messages.lastTitle(), QStringLiteral("Внимание"));
    QCOMPARE(f.messages.lastText(), QStringLiteral("Программирование НЕ проведено!\n\nПричина:\n")
                                        + reason + QStringLiteral("\n\n"));
    // Neither memory nor file may change on a failure: the old id stays, the programming time
    // stays zero and the list cell stays empty.
    QCOMPARE(std::uint16_t{f.database->card(0).progId}, kOldProgId);
    QCOMPARE(double{f.database->card(0).programmedAt}, 0.0);
    QCOMPARE(std::uint16_t{f.storedCard(0).progId}, kOldProgId);
    QVERIFY(f.cell(1, 5).isEmpty());
    verifyIdleControls(f);
}

void JobsProgrammingTest::emptySlotStartsNoJob()
{
    JobsFixture f({{0, programmableCard()}});
    // Row 2 is slot 1, which the fixture was given no card for.
    f.selectRow(2);

    f.click("ProgBtn");

    QCOMPARE(f.messages.shown.size(), 1);
    QCOMPARE(f.messages.lastTitle(), QStringLiteral("Внимание"));
    QCOMPARE(f.messages.lastText(),
             QStringLiteral("Текущая запись НЕ СОДЕРЖИТ ДАННЫХ!\nВыберите запись с данными или "
                            "создайте новую"));
    // The refusal comes within the click itself, so there is nothing to wait for: no thread was
    // started and the driver was never asked to open a port.
    QCOMPARE(TForm1TestAccess::jobThreadCount(*f.window), 0);
    QCOMPARE(f.driver.openCount(), 0);
    verifyIdleControls(f);
}

void JobsProgrammingTest::stopDuringTheWriteIsToldOnce()
{
    JobsFixture f({{0, programmableCard()}});
    // Must be set before the click. The job then stops at a known point inside the transfer, and
    // the test can look at the window and press stop without racing the job's thread.
    f.holdJobsMidTransfer();
    f.click("ProgBtn");
    QVERIFY(f.clock.waitForHeldThread());
    verifyRunningControls(f);

    // The same button now means stop. The message and the idle controls are expected at once,
    // while the job's thread is still held, so the window does not wait for the thread to finish.
    f.click("ProgBtn");

    QCOMPARE(f.messages.shown.size(), 1);
    QCOMPARE(f.messages.lastTitle(), QStringLiteral("Операция не завершена"));
    QCOMPARE(f.messages.lastText(), kProgrammingStopped);
    verifyIdleControls(f);

    f.clock.releaseOldest();
    QVERIFY(f.waitForJobsToEnd());
    // Still one message: the job that ends after its stop adds nothing of its own. The write was
    // never completed, the card keeps its old id and the port handle is closed.
    QCOMPARE(f.messages.shown.size(), 1);
    QCOMPARE(f.device.completedWrites(), 0);
    QCOMPARE(std::uint16_t{f.database->card(0).progId}, kOldProgId);
    QCOMPARE(f.driver.openHandleCount(), 0);
    verifyIdleControls(f);
}

// Two moments at which the device already has the whole card but the window has not yet heard of
// it: before the job reads the answer, and after that, while its result waits for the window's
// thread.
void JobsProgrammingTest::stopAfterTheDeviceTookTheCardStillStampsIt_data()
{
    QTest::addColumn<bool>("answerAwaited");
    QTest::newRow("stop while the device's answer is awaited") << true;
    QTest::newRow("stop while the hand-back waits") << false;
}

// The stop comes too late to keep the card out of the device, so the card must say what the
// device holds, in the list and in the file, and the user hears only how the write ended.
void JobsProgrammingTest::stopAfterTheDeviceTookTheCardStillStampsIt()
{
    QFETCH(bool, answerAwaited);
    JobsFixture f({{0, programmableCard()}});
    // Signals from the job's thread that the closing frame has reached the device. It is used in
    // the second case, where the job is not held on the clock.
    QSemaphore endFrameTaken;
    f.device.setRequestObserver([&f, &endFrameTaken, answerAwaited](const ProgrammingRequest& r) {
        // A frame that carries no data closes the transfer; all earlier requests pass through
        // untouched.
        if (r.kind != HostMessageKind::Frame || r.frameDataLength != 0)
            return;
        if (answerAwaited)
            f.clock.holdThisThread();  // at the sleep before the device's "OK" is read
        endFrameTaken.release();
    });
    f.click("ProgBtn");
    if (answerAwaited) {
        QVERIFY(f.clock.waitForHeldThread());
        QCOMPARE(f.device.completedWrites(), 1);
    } else {
        // Blocks this thread without running its event loop, so the job's hand-back cannot be
        // delivered before the stop is pressed below. Waiting with qWait here would let it through
        // and lose the case.
        QVERIFY(endFrameTaken.tryAcquire(1, 20'000));
        // The job reads "OK" and asks for its hand-back, which waits for this thread.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }

    f.click("ProgBtn");
    // A stop that can no longer keep the card out of the device does not say it did.
    QVERIFY(f.messages.shown.isEmpty());
    f.clock.releaseAll();
    QVERIFY(f.waitForJobsToEnd());

    QCOMPARE(f.device.completedWrites(), 1);
    // One message in total, and it is the success text: the stop itself was never told to the
    // user, since the device does hold the card.
    QCOMPARE(f.messages.shown.size(), 1);
    QCOMPARE(f.messages.lastText(), kProgrammingSucceeded);
    const std::uint16_t written = crcAtEnd(f.device.writtenImage());
    QCOMPARE(std::uint16_t{f.database->card(0).progId}, written);
    QCOMPARE(std::uint16_t{f.database->card(0).prevProgId}, kOldProgId);
    QVERIFY(!f.cell(1, 5).isEmpty());
    QCOMPARE(std::uint16_t{f.storedCard(0).progId}, written);
    verifyIdleControls(f);
}

// The device took the card, the disk is full: the user learns that the file does not record it
// and what to do, and leaving the program writes the file once more.
void JobsProgrammingTest::cardTheFileCannotRecordIsToldPlainly()
{
    JobsFixture f({{0, programmableCard()}});
    f.window->show();
    {
        // The limit lasts as long as this block. The job has to end inside it to meet the full
        // disk, and the block has to end before the window is closed, so that the last save finds
        // room.
        const FileSizeLimit fullDisk;
        f.click("ProgBtn");
        QVERIFY(f.waitForJobsToEnd());
    }
    QCOMPARE(f.device.completedWrites(), 1);
    QStringList told;
    // Titles and texts are joined into one list, so a single comparison checks the number of
    // messages, their wording and their order.
    for (const Message& message : f.messages.shown)
        told << message.title + QStringLiteral(": ") + message.text;
    QCOMPARE(told, (QStringList{QStringLiteral("Операция завершена: ") + kProgrammingSucceeded,
                                QStringLiteral("Ошибка: Ошибка записи на диск"),
                                QStringLiteral("Внимание: ") + kProgrammedButNotSaved}));
    const std::uint16_t written = crcAtEnd(f.device.writtenImage());
    QCOMPARE(std::uint16_t{f.database->card(0).progId}, written);
    // Memory has the new id and the file still has the old one. This gap is what closing the
    // window must make good.
    QCOMPARE(std::uint16_t{f.storedCard(0).progId}, kOldProgId);

    QVERIFY(f.window->close());  // with room on the disk again
    QCOMPARE(std::uint16_t{f.storedCard(0).progId}, written);
    QCOMPARE(std::uint16_t{f.storedCard(0).prevProgId}, kOldProgId);
}

void JobsProgrammingTest::lateStoppedJobLeavesTheNewerOneAlone()
{
    JobsFixture f({{0, programmableCard()}});
    f.holdJobsMidTransfer();
    f.click("ProgBtn");
    QVERIFY(f.clock.waitForHeldThread());
    f.click("ProgBtn");  // stop the first
    f.click("ProgBtn");  // start the second beside it
    // The second job has reached its own hold point, so two threads now stand in the middle of a
    // transfer, with the stopped one the older.
    QVERIFY(f.clock.waitForHeldThread());
    QCOMPARE(TForm1TestAccess::jobThreadCount(*f.window), 2);

    f.clock.releaseOldest();  // the stopped job ends first, while the newer one still runs
    // Runs the event loop until the first thread has been dropped from the window's count. The
    // checks after it show that its end did not reset the button, the bar or the timer, which now
    // belong to the second job.
    QVERIFY(
        QTest::qWaitFor([&f] { return TForm1TestAccess::jobThreadCount(*f.window) == 1; }, 20'000));
    QCOMPARE(f.messages.shown.size(), 1);
    verifyRunningControls(f);

    // With the first job gone, the oldest held thread is the second job's.
    f.clock.releaseOldest();
    QVERIFY(f.waitForJobsToEnd());
    QCOMPARE(f.messages.shown.size(), 2);
    QCOMPARE(f.messages.lastText(), kProgrammingSucceeded);
    // The stopped job left no completed write, so the one counted here is the second job's, and
    // its image supplies the id.
    QCOMPARE(f.device.completedWrites(), 1);
    QCOMPARE(std::uint16_t{f.database->card(0).progId}, crcAtEnd(f.device.writtenImage()));
    verifyIdleControls(f);
}

// The search still moves the list while a job runs; the stamp goes to the card that was written.
void JobsProgrammingTest::searchDuringTheJobLeavesOtherCardsUnstamped()
{
    Card other = programmableCard();
    setFieldText(other.cardNumber, QStringLiteral("Другая"));
    // Slots 0 and 2 are filled, which are rows 1 and 3. Both cards start with the same id, so a
    // stamp on the wrong one would show.
    JobsFixture f({{0, programmableCard()}, {2, other}});
    f.holdJobsMidTransfer();
    f.click("ProgBtn");
    QVERIFY(f.clock.waitForHeldThread());

    f.control<QLineEdit>("SearchEdit").setText(QStringLiteral("Другая"));
    // The search has moved the current index away from the card being written. A stamp that used
    // the current index at the end of the job would land on slot 2.
    QCOMPARE(f.database->currentIndex, 2);
    f.clock.releaseOldest();
    QVERIFY(f.waitForJobsToEnd());

    QCOMPARE(f.messages.lastText(), kProgrammingSucceeded);
    QCOMPARE(std::uint16_t{f.database->card(0).progId}, crcAtEnd(f.device.writtenImage()));
    QCOMPARE(std::uint16_t{f.database->card(0).prevProgId}, kOldProgId);
    QCOMPARE(std::uint16_t{f.database->card(2).progId}, kOldProgId);
    QCOMPARE(double{f.database->card(2).programmedAt}, 0.0);
    QVERIFY(!f.cell(1, 5).isEmpty());
    QVERIFY(f.cell(3, 5).isEmpty());
    QCOMPARE(std::uint16_t{f.storedCard(0).progId}, std::uint16_t{f.database->card(0).progId});
    QCOMPARE(std::uint16_t{f.storedCard(2).progId}, kOldProgId);
}

void JobsProgrammingTest::progressCyclesWhileRunningAndResets()
{
    JobsFixture f({{0, programmableCard()}});
    f.holdJobsMidTransfer();
    f.click("ProgBtn");
    QVERIFY(f.clock.waitForHeldThread());
    auto& progress = f.control<QProgressBar>("Progress");
    QCOMPARE(progress.maximum(), 10);
    QCOMPARE(TForm1TestAccess::progressTimer(*f.window).interval(), 100);

    QList<int> positions;
    for (int tick = 0; tick < 12; ++tick) {
        // The timer's handler is called directly and no events run inside the loop, so the real
        // timer cannot add ticks and the positions are exact.
        f.window->Timer1Timer();
        positions << progress.value();
    }
    // The position after n ticks is n modulo 10: the ninth gives 9, the tenth 0 and the twelfth 2.
    // The maximum of 10 is never shown.
    QCOMPARE(positions, (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 2}));

    f.clock.releaseOldest();
    QVERIFY(f.waitForJobsToEnd());
    verifyIdleControls(f);
}

QTEST_MAIN(JobsProgrammingTest)
#include "tst_jobs_programming.moc"
