/*
 * Checks what the main window records about its jobs and what a user can do with those records,
 * from the journal entry a job leaves to the card history and the restored backup. RecordedWindow
 * collects entries in memory for tests that inspect them directly; JournalledWindow sends them
 * through a writer to disk for the dialogs that read the journal. Either one is attached after the
 * fixture is built and before the first job, or that job goes unrecorded. Tests that open a dialog
 * first queue a script, which inspects the dialog and closes it, and then trigger the menu action.
 */
#include "JobsFixture.h"
#include "common/MainWindowAccess.h"
#include "ui/main/RecordsMenu.h"

#include "data/Text1251.h"
#include "link/JobTexts.h"
#include "records/CardRevisions.h"
#include "records/DatabaseBackups.h"
#include "records/FileCardHistory.h"
#include "records/JournalEntry.h"
#include "records/JournalWriter.h"
#include "records/RecordsFiles.h"
#include "records/RevisionKeeper.h"
#include "ui/records/BackupsDialog.h"
#include "ui/records/CardHistoryDialog.h"
#include "ui/records/HistoryDialog.h"
#include "ui/records/LastWriteDialog.h"

#include <QAbstractButton>
#include <QAction>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScopeGuard>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

using namespace k5t;
using namespace k5t::test;

namespace {

// The grid row, counted from 1, of the card most tests use. Its database slot is kRow - 1, that is
// 0, while journal entries and dialog texts speak of row 1.
constexpr int kRow = 1;

// The main window's records: entries kept in memory as the journal writer would take them.
struct RecordedWindow {
    // Attaches itself to the window. The callbacks capture this object's address, so it must stay
    // in place and alive for as long as a job may still end.
    explicit RecordedWindow(JobsFixture& fixture)
        : f(fixture), backups(fixture.databasePath(), fixture.clock)
    {
        f.window->setRecords({[this](JournalEntry entry) { entries.push_back(std::move(entry)); },
                              journalFileName(f.databasePath()), &backups, [] {},
                              [this](const Card& card, int row) {
                                  // The braces copy the device code out of the packed card, since
                                  // emplace_back takes its arguments by reference.
                                  reportsAsked.emplace_back(std::uint32_t{card.deviceCode}, row);
                              }});
    }

    JobsFixture& f;
    DatabaseBackups backups;
    std::vector<JournalEntry> entries;
    std::vector<std::pair<std::uint32_t, int>> reportsAsked;  // device code, row
};

// The main window's records on disk: the journal through its writer thread, as start-up wires it.
struct JournalledWindow {
    // The writer and the backups are built in the member list, before setRecords hands the window
    // callbacks and a pointer that refer to them. The last record is left empty, so this variant
    // has no receiver for check reports.
    explicit JournalledWindow(JobsFixture& f)
        : writer(journalFileName(f.databasePath()), {}), backups(f.databasePath(), f.clock)
    {
        f.window->setRecords({[this](JournalEntry entry) { writer.add(std::move(entry)); },
                              journalFileName(f.databasePath()),
                              &backups,
                              [] {},
                              {}});
    }
    // Entries reach the file from another thread. A test has to wait here after a job before it
    // opens a dialog that reads the journal, or the newest entry may be absent. The wait gives up
    // after 10 seconds and returns false.
    [[nodiscard]] bool written() { return writer.waitUntilWritten(10'000); }

    JournalWriter writer;
    DatabaseBackups backups;
};

// Joins the two keywords of an entry into one phrase, such as "program ok" or "read stopped", so
// that a table row can state the expected result in a single column.
QString outcomeWord(const JournalEntry& entry)
{
    return operationKeyword(entry.operation) + QLatin1Char(' ') + outcomeKeyword(entry.outcome);
}

}  // namespace

class JobsRecordsTest : public QObject {
    Q_OBJECT

private slots:
    // The job column holds the object name of the button to click, and setup a keyword for the
    // obstacle, empty for none. The reason is empty exactly where the job succeeds.
    void everyJobOfTheWindowIsJournalled_data()
    {
        QTest::addColumn<QString>("job");
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("reason");
        QTest::newRow("programming") << "ProgBtn"
                                     << ""
                                     << "program ok"
                                     << "";
        QTest::newRow("programming refused")
            << "ProgBtn"
            << "error"
            << "program failed" << JobText::DeviceErrorWhileProgramming;
        QTest::newRow("programming stopped") << "ProgBtn"
                                             << "stop"
                                             << "program stopped" << JobText::ProgrammingStopped;
        QTest::newRow("read-back") << "SpeedButton1"
                                   << ""
                                   << "read ok"
                                   << "";
        QTest::newRow("read-back without cable") << "SpeedButton1"
                                                 << "no cable"
                                                 << "read failed" << JobText::NoCable;
        QTest::newRow("read-back stopped") << "SpeedButton1"
                                           << "stop"
                                           << "read stopped" << JobText::ReadingStopped;
    }
    // One test body serves both jobs: it clicks the named button, clicks it again for a stop, and
    // then checks the single entry left behind.
    void everyJobOfTheWindowIsJournalled()
    {
        QFETCH(QString, job);
        QFETCH(QString, setup);
        QFETCH(QString, expected);
        QFETCH(QString, reason);
        JobsFixture f({{kRow - 1, viewedCard(2)}});
        RecordedWindow records(f);
        if (setup == "error")
            f.device.setFault(ProgrammingFault::ErrorOnWrite);
        else if (setup == "no cable")
            f.driver.detachAll();
        else if (setup == "stop")
            f.holdJobsMidTransfer();
        // A successful read is the one case here that opens the read-back view, so closing it is
        // arranged for that case alone. A failed or stopped read opens none.
        if (job == "SpeedButton1" && setup.isEmpty())
            f.closeNextReadBackView();

        // The temporary byte array lives until the end of the full expression, so the pointer
        // stays valid for the whole call.
        f.click(job.toLatin1().constData());
        if (setup == "stop") {
            // The job has to be held before the second click. Otherwise it might already have
            // ended, and the click would start a new job instead of stopping this one.
            QVERIFY(f.clock.waitForHeldThread());
            f.click(job.toLatin1().constData());
            f.clock.releaseOldest();
        }
        QVERIFY(f.waitForJobsToEnd());

        // Exactly one entry per job. A stopped job could be recorded twice, once at the stop and
        // once when its thread ends, and this guards against it.
        QCOMPARE(records.entries.size(), std::size_t{1});
        const JournalEntry& entry = records.entries.front();
        QCOMPARE(outcomeWord(entry), expected);
        QCOMPARE(entry.reason, reason);
        // The cable's serial is recorded whenever one was found, also for jobs that failed or were
        // stopped afterwards.
        QCOMPARE(entry.cable, setup == "no cable" ? QString() : QStringLiteral("FT123456"));
        if (expected == "program ok") {
            QCOMPARE(entry.row, kRow);
            QCOMPARE(entry.cardNumber, QStringLiteral("К-77"));
            QCOMPARE(entry.deviceCode, std::optional<std::uint32_t>(123456));
            QCOMPARE(entry.imageId.size(), 4);
        }
        if (expected == "read ok") {
            // The device holds an image of no card of this database.
            QCOMPARE(entry.row, 0);
            QVERIFY(entry.deviceCode.has_value());
            // The entry keeps the whole generation 2 image, all 387 bytes, so later dialogs can
            // compare against it without the device.
            QCOMPARE(entry.image.size(), 387);
            QCOMPARE(entry.imageId.size(), 4);
            QCOMPARE(entry.firmwareVersion, f.versionShown);
        }
        // Holds for all three programming rows, the refused and the stopped one included, because
        // the image is built from the card and does not depend on the device's answer.
        if (entry.operation == JournalOperation::Programming) {
            QCOMPARE(entry.objectName, QStringLiteral("Склад"));
            QCOMPARE(entry.image.size(), 387);  // the image built, whatever became of it
        }
    }

    void readBackViewTellsHowTheDeviceDiffersFromItsCard()
    {
        JobsFixture f({{kRow - 1, viewedCard(2)}});
        RecordedWindow records(f);
        // Programming first puts this very card into the emulated device, so the first read-back
        // has something that must match.
        f.click("ProgBtn");
        QVERIFY(f.waitForJobsToEnd());

        f.closeNextReadBackView();
        f.click("SpeedButton1");
        QVERIFY(f.waitForJobsToEnd());
        QCOMPARE(f.form2->comparisonText(), QStringLiteral("Совпадает с карточкой строки 1"));
        // With no differences, no field of the view may be marked.
        QVERIFY(f.form2->markedControls().empty());

        // The card changes after the write: the view marks what the device still holds.
        setFieldText(f.database->cardInSlot(0)->apn2, QStringLiteral("apn.new"));
        // Clears the bit behind smsFireCheck and leaves the other flags: 0x0F would become 0x07.
        // The cast is there because ~ works on int and would otherwise give a negative value.
        f.database->cardInSlot(0)->smsFlags &= std::uint8_t(~0x08);
        f.closeNextReadBackView();
        f.click("SpeedButton1");
        QVERIFY(f.waitForJobsToEnd());
        // Two fields were changed, so two are counted and two are marked.
        QCOMPARE(f.form2->comparisonText(), QStringLiteral("Отличий от карточки строки 1: 2"));
        const auto& marked = f.form2->markedControls();
        QCOMPARE(marked.size(), std::size_t{2});
        // The pointer is used again after the third read. That works because the view is the same
        // form throughout, not a new one for each read.
        auto* apn = f.form2->findChild<QLineEdit*>(QStringLiteral("APN2Edit"));
        QVERIFY(std::find(marked.begin(), marked.end(), apn) != marked.end());
        // The view keeps showing what the device holds, and the tooltip gives the card's value, so
        // the two must not be swapped.
        QCOMPARE(apn->toolTip(), QStringLiteral("В карточке строки 1: apn.new"));
        QCOMPARE(apn->text(), QStringLiteral("apn.two"));
        QCOMPARE(f.form2->findChild<QWidget*>(QStringLiteral("smsFireCheck"))->toolTip(),
                 QStringLiteral("В карточке строки 1: нет"));

        // The card is deleted meanwhile: nothing to compare with, and nothing of the marks stays.
        *f.database->cardInSlot(0) = Card{};
        f.closeNextReadBackView();
        f.click("SpeedButton1");
        QVERIFY(f.waitForJobsToEnd());
        QCOMPARE(f.form2->comparisonText(),
                 QStringLiteral("Карточка с кодом УО 123456 не найдена"));
        QVERIFY(f.form2->markedControls().empty());
        // A mark left from the previous comparison would point at a card that no longer exists, so
        // the tooltip has to be gone as well as the mark.
        QVERIFY(apn->toolTip().isEmpty());
        // One programming and three reads make four entries.
        QCOMPARE(records.entries.size(), std::size_t{4});
        QCOMPARE(records.entries.back().row, 0);  // a read with no card to belong to
    }

    void theCardListHasItsMenuAndShortcuts()
    {
        // Slots 0 and 4 are rows 1 and 5. The gap between them shows whether a command works on
        // the chosen row or simply on the next filled one.
        JobsFixture f({{0, viewedCard(2)}, {4, viewedCard(1)}});
        RecordedWindow records(f);
        f.window->show();
        auto& grid = f.control<QTableView>("SetsGrid");
        auto* menu = grid.findChild<QMenu*>(QStringLiteral("cardListMenu"));
        QVERIFY(menu);
        QStringList texts;
        // Text and shortcut are joined by a tab, so one list comparison covers the wording, the
        // keys and the order of the actions.
        for (const QAction* action : menu->actions())
            texts << action->text() + QLatin1Char('\t') + action->shortcut().toString();
        QCOMPARE(texts, (QStringList{"Резервные копии базы…\tCtrl+Shift+B",
                                     "История программирования…\tCtrl+Shift+H",
                                     "История карточки…\tCtrl+Shift+E",
                                     "Сравнить с последней записью в УОО\tCtrl+Shift+D",
                                     "Отчёт о проверке…\tCtrl+Shift+R"}));

        // The right button on row 5 makes it the current card before the menu opens.
        const QRect row5 = grid.visualRect(grid.model()->index(4, 1));
        QContextMenuEvent mouse(QContextMenuEvent::Mouse, row5.center(),
                                grid.viewport()->mapToGlobal(row5.center()));
        QCoreApplication::sendEvent(grid.viewport(), &mouse);
        QVERIFY(menu->isVisible());
        QCOMPARE(f.database->currentIndex, 4);
        // Hidden again so that the next visibility check cannot pass on the menu opened by the
        // mouse.
        menu->hide();
        // Sent to the grid itself with a point near its corner. The point must not be taken for a
        // click on a row: the current index is expected to stay at 4.
        QContextMenuEvent keyboard(QContextMenuEvent::Keyboard, QPoint(1, 1),
                                   grid.mapToGlobal(QPoint(1, 1)));
        QCoreApplication::sendEvent(&grid, &keyboard);
        QVERIFY(menu->isVisible());
        QCOMPARE(f.database->currentIndex, 4);  // the menu key keeps the current row
        menu->hide();

        // The check report is asked for the card the menu was opened on.
        menu->actions().constLast()->trigger();
        using Asked = std::vector<std::pair<std::uint32_t, int>>;
        const std::uint32_t code = f.database->card(4).deviceCode;  // a copy of the packed field
        // The report receives the row number as the user sees it, 5 for slot 4.
        QCOMPARE(records.reportsAsked, (Asked{{code, 5}}));

        // A shortcut opens the history of the current card.
        f.window->activateWindow();
        // Qt delivers shortcuts to the active window, so the key press has to wait until the
        // window is active.
        QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
        // Queued before the key press, because the dialog opens during it and needs the script to
        // close it.
        f.dialogs.scripts.push_back([](QDialog& dialog) { dialog.reject(); });
        QTest::keyClick(&grid, Qt::Key_H, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(f.dialogs.runs, 1);
    }

    // An empty row has no check to report: the user is told, as the other card commands tell.
    void theCheckReportNeedsACard()
    {
        JobsFixture f({{0, viewedCard(2)}});
        RecordedWindow records(f);
        // Slot 2 was given no card. The action is called directly, so the check tested is the
        // command's own and not a disabled menu item.
        f.database->currentIndex = 2;
        f.window->recordsMenu()->checkReportActionTriggered();
        QVERIFY(records.reportsAsked.empty());
        QCOMPARE(f.messages.lastText(), JobText::EmptySlot);
    }

    // The window's card history: every save listed with what it changed, and a restore saved
    // as a new revision through the window's own save, the programming stamp kept.
    void cardHistoryRestoresARevisionAsANewSave()
    {
        JobsFixture f({{kRow - 1, viewedCard(2)}});
        RevisionKeeper keeper(*f.database, f.clock, {});
        // From here on, saves of the database reach the keeper, which turns them into revisions.
        f.database->setWriteObserver(&keeper);
        // Declared after the keeper, so it runs before the keeper is destroyed and the database is
        // never left pointing at a dead observer.
        const auto detach = qScopeGuard([&] { f.database->setWriteObserver(nullptr); });
        FileCardHistory history(*f.database, keeper, f.clock, f.messages);
        // Wired by hand because neither helper above provides a card history. The journal callback
        // discards its entries and there are no backups, since this test uses neither.
        WindowRecords records{
            [](JournalEntry) {}, journalFileName(f.databasePath()), nullptr, [] {}, {}, &history};
        f.window->setRecords(std::move(records));
        const Card original = f.database->card(0);
        Card card = original;
        setFieldText(card.objectName, QStringLiteral("Склад 2"));
        const auto save = [&] {
            // Moves the emulated clock a minute on, which gives successive revisions different
            // times.
            f.clock.sleepMs(60000);
            f.database->store(0, card);
            QVERIFY(f.database->save(f.messages));
        };
        save();
        card.entryDelay = 50;
        // Changed in the last save, after the revision to be restored, to show that a restore
        // brings back the card's fields but not an older programming id.
        card.progId = 0x4242;  // programmed since
        save();

        QStringList rows;
        QStringList differences;
        QString status;
        // The script runs inside the dialog opened below and collects everything into locals,
        // which are compared once the dialog has closed.
        f.dialogs.scripts.push_back([&](QDialog& dialog) {
            auto& shown = static_cast<CardHistoryDialog&>(dialog);
            const auto* table = dialog.findChild<QTableWidget*>(QStringLiteral("revisionsTable"));
            for (int row = 0; row < table->rowCount(); ++row)
                rows << table->item(row, 0)->text() + QLatin1Char(' ')
                            + table->item(row, 3)->text();
            // The argument is the table row counted from 0, so 1 is revision 2. Its one difference
            // is the object name, written as label=old/new.
            shown.chooseRevision(1);
            for (const FieldDifference& difference : shown.differences())
                differences << difference.part->label + QLatin1Char('=') + difference.cardText
                                   + QLatin1Char('/') + difference.deviceText;
            shown.chooseRevision(0);
            // Restores revision 1, the card as it was first created. The three revisions listed
            // before it stay, and the result becomes number 4.
            shown.restoreChosen();
            status = shown.statusText();
            dialog.reject();
        });
        f.database->currentIndex = kRow - 1;
        f.window->recordsMenu()->cardHistoryActionTriggered();
        QCOMPARE(rows, (QStringList{"1 карточка создана", "2 Объект",
                                    "3 Время задержки на входной шлейф, Результат "
                                    "программирования (ID)"}));
        QCOMPARE(
            differences,
            (QStringList{QStringLiteral("Объект=%1/Склад 2").arg(fieldText(original.objectName))}));
        QCOMPARE(status, QStringLiteral("Редакция 1 восстановлена и сохранена как редакция 4."));
        const Card restored = f.database->card(0);
        QCOMPARE(fieldText(restored.objectName), fieldText(original.objectName));
        QCOMPARE(int(restored.entryDelay), int(original.entryDelay));
        // The name and the delay are back to revision 1, while the id remains the one from the
        // last save.
        QCOMPARE(int(restored.progId), 0x4242);
        // The window's own field is checked too, since it must show the restored card without the
        // row being selected again.
        QCOMPARE(f.control<QLineEdit>("Edit1").text(), fieldText(original.objectName));
        QCOMPARE(keeper.revisions().list(0).size(), std::size_t{4});

        // Not while the card is being edited: a restore would save under the editor's hands.
        f.click("BitBtn1");
        f.window->recordsMenu()->cardHistoryActionTriggered();
        // Still one dialog run, from the restore above: in edit mode the command answers with a
        // message and opens nothing.
        QCOMPARE(f.dialogs.runs, 1);
        QVERIFY2(f.messages.lastText().contains(QStringLiteral("История карточки недоступна")),
                 qPrintable(f.messages.lastText()));
    }

    // Follows one card through a write, a change in memory and an edit still on the screen,
    // comparing it each time with the image the journal kept.
    void historyAndLastWriteFollowTheCard()
    {
        JobsFixture f({{kRow - 1, viewedCard(2)}});
        JournalledWindow journal(f);
        f.click("ProgBtn");
        QVERIFY(f.waitForJobsToEnd());
        // The dialogs below read the journal file, so the entry has to be on disk first.
        QVERIFY(journal.written());

        // Nothing changed: the next write changes nothing.
        QString status;
        f.dialogs.scripts.push_back([&](QDialog& dialog) {
            status = static_cast<LastWriteDialog&>(dialog).statusText();
            dialog.reject();
        });
        f.window->recordsMenu()->lastWriteActionTriggered();
        QVERIFY2(status.startsWith(QStringLiteral("Карточка совпадает с образом")),
                 qPrintable(status));

        // One field changed and saved: it is what the next write changes.
        setFieldText(f.database->cardInSlot(0)->objectName,
                     QStringLiteral("Склад 2"));  // not written
        // The written image holds 45, so this is the one difference expected. The object name
        // changed just above is not part of the image and must not be listed.
        f.database->cardInSlot(0)->entryDelay = 50;
        std::vector<QString> changed;
        f.dialogs.scripts.push_back([&](QDialog& dialog) {
            // Each difference is written as label=card/device, so 50/45 means 50 in the card and
            // 45 in the last image written.
            for (const FieldDifference& difference :
                 static_cast<LastWriteDialog&>(dialog).differences())
                changed.push_back(difference.part->label + QLatin1Char('=') + difference.cardText
                                  + QLatin1Char('/') + difference.deviceText);
            dialog.reject();
        });
        f.window->recordsMenu()->lastWriteActionTriggered();
        QCOMPARE(changed,
                 std::vector<QString>{QStringLiteral("Время задержки на входной шлейф=50/45")});

        // Starts at -1, so the comparison with 1 also fails if the script never ran.
        int historyRows = -1;
        QStringList details;
        f.dialogs.scripts.push_back([&](QDialog& dialog) {
            historyRows =
                dialog.findChild<QTableWidget*>(QStringLiteral("entriesTable"))->rowCount();
            const auto* fields = dialog.findChild<QTableWidget*>(QStringLiteral("detailsTable"));
            for (int row = 0; row < fields->rowCount(); ++row)
                details << fields->item(row, 0)->text() + QLatin1Char('=')
                               + fields->item(row, 1)->text();
            dialog.reject();
        });
        f.window->recordsMenu()->historyActionTriggered();
        QCOMPARE(historyRows, 1);
        QVERIFY(details.contains(QStringLiteral("Код УО=123456")));
        // The history shows the delay that was written, 45, although the card in memory already
        // says 50.
        QVERIFY(details.contains(QStringLiteral("Время задержки на входной шлейф=45")));
        QVERIFY(details.contains(QStringLiteral("Шлейф 1=Входной охранный шлейф")));

        // An edit not yet saved is compared too, and the dialog says that it is.
        f.click("BitBtn1");
        QVERIFY(TForm1TestAccess::editMode(*f.window));
        f.control<QLineEdit>("timePassEdit").setText(QStringLiteral("60"));
        // The next script appends to the same list, so what the previous comparison left has to go
        // first.
        changed.clear();
        f.dialogs.scripts.push_back([&](QDialog& dialog) {
            status = static_cast<LastWriteDialog&>(dialog).statusText();
            for (const FieldDifference& difference :
                 static_cast<LastWriteDialog&>(dialog).differences())
                changed.push_back(difference.part->label + QLatin1Char('=') + difference.cardText
                                  + QLatin1Char('/') + difference.deviceText);
            dialog.reject();
        });
        f.window->recordsMenu()->lastWriteActionTriggered();
        // Besides the edit, what the editor itself would store differently from this fixture's
        // hand-made card (a hidden partition, a default server) is what the next write changes too.
        QVERIFY(std::find(changed.begin(), changed.end(),
                          QStringLiteral("Время задержки на входной шлейф=60/45"))
                != changed.end());
        QVERIFY2(status.startsWith(QStringLiteral("Сравнивается карточка, как она на экране, с "
                                                  "несохранёнными изменениями.")),
                 qPrintable(status));
        // The database still holds 50: the comparison took 60 from the screen without storing it.
        QCOMPARE(std::uint8_t{f.database->card(0).entryDelay}, std::uint8_t{50});  // not saved
    }

    // Makes a backup, changes and saves a card, then restores the backup through the dialog. The
    // outcome is checked in memory, on the screen and in the file.
    void aBackupIsRestoredFromTheWindowWhichKeepsItsRow()
    {
        JobsFixture f({{0, viewedCard(2)}, {4, viewedCard(1)}});
        JournalledWindow records(f);
        QVERIFY(records.backups.backUp().kind == BackupOutcome::Kind::Made);
        // Moves the clock on, so that the copy taken during the restore does not share the first
        // backup's time.
        f.clock.sleepMs(2000);
        setFieldText(f.database->cardInSlot(4)->objectName, QStringLiteral("Изменён"));
        QVERIFY(f.database->save(f.messages));
        f.selectRow(5);
        QCOMPARE(f.control<QLineEdit>("Edit1").text(), QStringLiteral("Изменён"));

        QStringList listed;
        f.dialogs.scripts.push_back([&](QDialog& dialog) {
            auto* table = dialog.findChild<QTableWidget*>(QStringLiteral("backupsTable"));
            for (int column = 0; column < 3; ++column)
                listed << table->item(0, column)->text();
            // The restore button works on the selected backup, so a row has to be chosen before
            // the click.
            table->setCurrentCell(0, 0);
            QTest::mouseClick(dialog.findChild<QAbstractButton*>(QStringLiteral("restoreButton")),
                              Qt::LeftButton);
            dialog.reject();
        });
        f.window->recordsMenu()->backupsActionTriggered();

        QCOMPARE(listed.mid(1), (QStringList{"2", "1"}));  // cards in it, cards that differ
        QCOMPARE(f.messages.shown.size(), 2);              // the confirmation, then the outcome
        QVERIFY(f.messages.shown[0].text.startsWith(QStringLiteral("Восстановить базу")));
        // The restore replaces the cards but leaves the user on row 5, and the fields on the
        // screen are refreshed from the restored card.
        QCOMPARE(f.database->currentIndex, 4);
        QCOMPARE(f.control<QLineEdit>("Edit1").text(), QStringLiteral("Склад"));
        QCOMPARE(fieldText(f.storedCard(4).objectName), QStringLiteral("Склад"));
        QCOMPARE(records.backups.list().size(), std::size_t{2});  // the file before the restore
    }
};

// Supplies main with a widget application. The moc file is included below because the Q_OBJECT
// class is defined in this source file and not in a header.
QTEST_MAIN(JobsRecordsTest)
#include "tst_jobs_records.moc"
