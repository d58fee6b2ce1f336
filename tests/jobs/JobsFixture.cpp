/*
 * Assembles the main window, its dialogs and two emulated devices around one clock, and gives
 * tests the means to act on them and look at the outcome. Requests from job threads pass through
 * the driver to a device, whose observer counts transfer steps and tells the clock which thread to
 * hold. The test thread then works with the window while that job stands still, releases it
 * through the clock and waits for the jobs to end.
 */
#include "JobsFixture.h"
#include "common/MainWindowAccess.h"

#include "common/RecordingMessageSink.h"
#include "data/CardDatabaseFile.h"
#include "data/CardOptions.h"
#include "data/DayDate.h"
#include "data/Text1251.h"
#include "emulator/SampleDeviceImage.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

namespace k5t::test {

namespace {
// Two transfer steps are through by then, so a held job is really in the middle.
constexpr int kHeldTransferStep = 3;
}

// Slots are zero-based and must lie below kSlotCount, as they index the vector directly; of two
// cards for one slot the later wins. With no cards given, no database file is written.
JobsFixture::JobsFixture(const std::vector<std::pair<int, Card>>& cardsBySlot)
{
    if (!cardsBySlot.empty()) {
        std::vector<Card> cards(kSlotCount);
        for (const auto& [slot, card] : cardsBySlot)
            cards[static_cast<std::size_t>(slot)] = card;
        RecordingMessageSink sink;
        // QVERIFY would only return from the constructor and leave a half-built fixture, so a
        // failed save ends the process.
        if (!saveCardDatabase(databasePath(), cards, Card{}, sink))
            qFatal("could not write the test database");
    }
    // The two devices hold different generations, 387 and 342 bytes long, so a test can tell which
    // one was read.
    device.setStoredImage(sampleDeviceImage(2));
    otherDevice.setStoredImage(sampleDeviceImage(1));
    observe(device);
    observe(otherDevice);
    driver.attach("FT123456", device);
    database = std::make_unique<CardDatabase>(databasePath());
    window = std::make_unique<TForm1>(*database, messages, clock);
    ftdiDialog = std::make_unique<TftdiDialog>(window.get());
    form2 = std::make_unique<TForm2>(window.get());
    TForm1TestAccess::setJobWindows(*window, cable, *ftdiDialog, *form2, dialogs);
}

JobsFixture::~JobsFixture()
{
    // A test that failed with a job held must not leave the window waiting for it.
    clock.releaseAll();
    // Both dialogs were made with the window as argument, so they go while it still exists.
    form2.reset();
    ftdiDialog.reset();
    window.reset();
}

void JobsFixture::observe(ProgrammingDevice& target)
{
    // Runs on the thread that sends the request, which is how the clock learns whom to hold.
    target.setRequestObserver([this](const ProgrammingRequest& request) {
        if (!m_holdMidTransfer
            || (request.kind != HostMessageKind::Frame && request.kind != HostMessageKind::Next))
            return;
        // Jobs on the two cables may count at the same moment.
        const std::lock_guard guard(m_countMutex);
        // Equality holds a thread once only: steps 1 and 2 pass, step 3 marks it, step 4 and later
        // pass. The marked thread stops at its next sleep, not here.
        if (++m_transferCounts[std::this_thread::get_id()] == kHeldTransferStep)
            clock.holdThisThread();
    });
}

void JobsFixture::attachSecondCable()
{
    driver.attach("FT999999", otherDevice);
}

void JobsFixture::click(const char* button) const
{
    QTest::mouseClick(&control<QAbstractButton>(button), Qt::LeftButton);
}

void JobsFixture::selectRow(int row) const
{
    auto& grid = control<QTableView>("SetsGrid");
    // Rows count from 1 as in the list, model rows from 0: row 9000 is model row 8999.
    grid.setCurrentIndex(grid.model()->index(row - 1, 1));
}

QString JobsFixture::cell(int row, int column) const
{
    const auto& grid = control<QTableView>("SetsGrid");
    return grid.model()->index(row - 1, column).data().toString();
}

bool JobsFixture::waitForJobsToEnd() const
{
    // Events must keep running during the wait, because a job hands its result back to this thread
    // before it ends.
    return QTest::qWaitFor([this] { return TForm1TestAccess::jobThreadCount(*window) == 0; },
                           20'000);
}

void JobsFixture::closeNextReadBackView()
{
    dialogs.scripts.push_back([this](QDialog& view) {
        // Noted before the click, while the view is still open.
        versionShown = form2->versionEdit().text();
        QTest::mouseClick(view.findChild<QAbstractButton*>(QStringLiteral("Button1")),
                          Qt::LeftButton);
    });
}

QString JobsFixture::databasePath() const
{
    return dir.filePath(QStringLiteral("ProgInfo_20.K5T"));
}

Card JobsFixture::storedCard(int slot) const
{
    // A separate database object reads the file, so a change that exists only in the window's
    // memory does not show.
    CardDatabase onDisk(databasePath());
    (void)onDisk.load();
    return onDisk.card(slot);
}

Card viewedCard(int generation)
{
    Card card{};
    card.deviceCode = 123456;
    setFieldText(card.cardNumber, QStringLiteral("К-77"));
    setFieldText(card.objectName, QStringLiteral("Склад"));
    // A fixed date keeps the expected text the same on whatever day the test runs.
    card.changedAt = daysFromDateTime(QDateTime(QDate(2024, 3, 1), QTime(12, 0)));
    card.firmwareVersion = static_cast<std::uint8_t>(generation);
    setFieldText(card.simPin1, QStringLiteral("1111"));
    setFieldText(card.serverAddress1, QStringLiteral("srv1.example"));
    setFieldText(card.serverPort1, QStringLiteral("7001"));
    setFieldText(card.apn2, QStringLiteral("apn.two"));
    setFieldText(card.apnPassword2, QStringLiteral("secret"));
    // Only the first two loops are set; the elements not listed become zero.
    card.loopType = {4, 5};
    card.loopPartition = {1, 1};
    card.outputProfile = {8, 2};
    card.entryDelay = 45;
    card.optionFlags = OptionFlag::AutoUpdateAllowed | OptionFlag::RemoteParameterControl;
    card.smsFlags = SmsFlag::SendToNumber1 | SmsFlag::Fire | SmsFlag::KeepInPhoneMemory;
    setFieldText(card.smsNumber1, QStringLiteral("89001112233"));
    setFieldText(card.smsObjectName, QStringLiteral("Склад"));
    card.reserveFlags = ReserveFlag::DuplicationOn | ReserveFlag::GuardLoopAlarms;
    setFieldText(card.reserveAddress1, QStringLiteral("192.168.0.1"));
    setFieldText(card.reservePort1, QStringLiteral("6000"));
    return card;
}

}  // namespace k5t::test
