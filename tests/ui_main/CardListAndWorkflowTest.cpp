/*
 * Runs the main window as a user would: choosing rows, searching, editing, saving, deleting,
 * opening tabs and closing. MainWindowFixture supplies a database in a file, a clock and a message
 * service that records each text shown and plays back scripted answers, while TForm1TestAccess
 * reads the window's internal state. Rows given to selectRow, cell and startValidNewCard count
 * from 1, but currentIndex, card() and the model's rows count from 0. searchPosition is the slot
 * where the next search starts, so choosing a row sets it to that slot plus one. BitBtn1Click
 * switches edit mode on or cancels it, BitBtn2Click saves and BitBtn3Click deletes.
 */
#include "MainWindowFixture.h"
#include "common/MainWindowAccess.h"

#include "data/CardOptions.h"
#include "data/DayDate.h"
#include "data/Text1251.h"
#include "ui/main/EditorSettings.h"
#include "ui/main/ProfileTexts.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace k5t;
using namespace k5t::test;

// Tests that click with the mouse or compare geometry show the window first and wait until it is
// exposed, because positions in a window not yet laid out are not reliable. The others work on the
// hidden window.
class CardListAndWorkflowTest : public QObject {
    Q_OBJECT
private slots:
    void cardListHasItsShape();
    void everyEditAndListHasALabel();
    void mouseSelectionShowsTheCard();
    void clickOnTheCurrentRowRestartsTheSearchThere();
    void startShowsSlotZero();
    void keyboardSelectionShowsTheCard();
    void savingCreatesACardAndItsRow();
    void searchStepsThroughHitsAndWraps();
    void shownWindowMakesTheSearchTextsAhead();
    void searchComparesSimFieldsAsTyped_data();
    void searchComparesSimFieldsAsTyped();
    void searchNeverStopsOnTheCurrentRow();
    void clickingTheSearchBoxSelectsItsText();
    void emptySearchBoxFallsBackOnlyWhenLeft_data();
    void emptySearchBoxFallsBackOnlyWhenLeft();
    void deleteEmptiesTheSlot();
    void cancellingEditAsksFirst();
    void closingInEditModeAsks();
    void closeWritesTheFileOnlyAfterASave();
    void editModeEnabling();
    void tabPagesShowTheCardAndKeepEdits();
    void tabOpenedAsItsCardIsShownShowsThatCard();
    void keysButtonOpensTheKeyWindow();
    void unreadableDatabaseIsReported();
};

// Column widths depend on the font of the machine, so the test recomputes what each title needs
// instead of expecting fixed numbers.
void CardListAndWorkflowTest::cardListHasItsShape()
{
    MainWindowFixture f;
    auto& grid = f.control<QTableView>("SetsGrid");
    QCOMPARE(grid.model()->rowCount(), 9000);
    QCOMPARE(grid.model()->columnCount(), 6);
    const QStringList titles{QString(),
                             QStringLiteral("Код УО"),
                             QStringLiteral("№ карточки"),
                             QStringLiteral("Объект"),
                             QStringLiteral("Дата изменений"),
                             QStringLiteral("Дата программирования")};
    // The designed widths, widened where a title needs more in the face in use; the object's
    // column gives that up, so every title reads whole and the list needs no sideways scrolling.
    const int widths[] = {64, 59, 101, 435, 144, 131};
    // This column is left out of the exact comparison because it takes up the difference. If a
    // title needed 150 where 144 is designed, that column would be 150 and this one 6 narrower.
    constexpr int objectColumn = 3;
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    const QHeaderView& header = *grid.horizontalHeader();
    int total = 0;
    for (int column = 0; column < 6; ++column) {
        QCOMPARE(grid.model()->headerData(column, Qt::Horizontal).toString(), titles[column]);
        QVERIFY2(grid.columnWidth(column) >= header.sectionSizeHint(column),
                 qPrintable(titles[column]));
        if (column != objectColumn)
            QCOMPARE(grid.columnWidth(column),
                     std::max(widths[column], header.sectionSizeHint(column)));
        total += grid.columnWidth(column);
    }
    // Columns that fill the viewport exactly leave neither a gap nor a horizontal scroll bar.
    QCOMPARE(total, grid.viewport()->width());
    QCOMPARE(grid.rowHeight(8999), 20);
    QCOMPARE(f.cell(9000, 0), QStringLiteral("9000"));
    QCOMPARE(grid.selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(f.window->size(), QSize(974, 580));
    QCOMPARE(f.window->windowTitle(),
             QStringLiteral("Утилита программирования УОО K5T - Версия 1.04"));
    QCOMPARE(f.control<QLabel>("CodeUooLabel").buddy(), &f.control<QLineEdit>("CodeUoo"));
}

// Guards keyboard and screen reader use: a field added without a label that has it as buddy fails
// here under its object name.
void CardListAndWorkflowTest::everyEditAndListHasALabel()
{
    MainWindowFixture f;
    // Opening all pages first keeps the sweep from depending on which pages have been on screen.
    f.openEveryTab();
    QSet<QWidget*> labelled;
    // Labels without a buddy add a null pointer to the set, which does no harm since no field
    // looked up is null.
    for (QLabel* label : f.window->findChildren<QLabel*>())
        labelled.insert(label->buddy());
    QList<QWidget*> fields;
    for (QLineEdit* edit : f.window->findChildren<QLineEdit*>()) {
        // An editable combo box owns a line edit of its own; the label belongs to the combo box,
        // which is collected separately below.
        if (qobject_cast<QComboBox*>(edit->parent()) == nullptr)  // a list's own inner edit
            fields.append(edit);
    }
    for (QComboBox* list : f.window->findChildren<QComboBox*>())
        fields.append(list);
    // A screen reader names each box after its label.
    QStringList named;
    for (QWidget* field : fields) {
        QVERIFY2(labelled.contains(field), qPrintable(field->objectName()));
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(field);
        QVERIFY2(accessible != nullptr && !accessible->text(QAccessible::Name).isEmpty(),
                 qPrintable(field->objectName()));
        named << field->objectName();
    }
    // The loop above would pass with few or no fields found. These names, taken from different
    // parts of the window, prove that the sweep reached them.
    for (const char* name : {"SearchEdit", "CodeUoo", "Pin2Edit", "smsNumber2Edit", "Port2ResEdit",
                             "SIM_ID2_Edit", "VersionCombo", "Cord2Part", "RelayComboBox2"})
        QVERIFY2(named.contains(QLatin1String(name)), name);
}

// Clicks the object column of model row 2, which is slot 2, to show that a click on any cell
// chooses the whole card and not just the cell.
void CardListAndWorkflowTest::mouseSelectionShowsTheCard()
{
    MainWindowFixture f({{0, usedCard(1, "A", "a")}, {2, usedCard(3, "C", "c")}});
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    auto& grid = f.control<QTableView>("SetsGrid");
    const QRect cellRect = grid.visualRect(grid.model()->index(2, 3));
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cellRect.center());
    QCOMPARE(f.database->currentIndex, 2);
    QCOMPARE(f.text("NCardEdit"), QStringLiteral("C"));
}

// Nothing is clicked: building the window alone must fill the list and the editor from slot 0, in
// viewing mode and without a message.
void CardListAndWorkflowTest::startShowsSlotZero()
{
    MainWindowFixture f({{0, fullCard()}});
    QCOMPARE(f.database->currentIndex, 0);
    QCOMPARE(f.text("CodeUoo"), QStringLiteral("200"));
    QCOMPARE(f.text("Edit1"), QStringLiteral("Склад"));
    QCOMPARE(f.cell(1, 1), QStringLiteral("200"));
    QCOMPARE(f.cell(1, 2), QStringLiteral("К-200"));
    QCOMPARE(f.cell(1, 5), QString());
    QCOMPARE(f.control<QComboBox>("Cord1").currentIndex(), 4);
    QCOMPARE(f.control<QComboBox>("Cord2").currentIndex(), 5);
    QCOMPARE(f.text("timePassEdit"), QStringLiteral("45"));
    QVERIFY(f.control<QCheckBox>("resPcnCheck").isChecked());
    QVERIFY(!TForm1TestAccess::editMode(*f.window));
    QVERIFY(!f.control<QWidget>("GroupBox1").isEnabled());
    QVERIFY(f.messages.shown.isEmpty());
}

void CardListAndWorkflowTest::keyboardSelectionShowsTheCard()
{
    MainWindowFixture f({{0, usedCard(1, "A", "a")}, {1, usedCard(2, "B", "b")}});
    auto& grid = f.control<QTableView>("SetsGrid");
    grid.setFocus();
    QTest::keyClick(&grid, Qt::Key_Down);
    QCOMPARE(f.database->currentIndex, 1);
    QCOMPARE(f.text("CodeUoo"), QStringLiteral("2"));
    // Slot 1 is current, so the next search starts at slot 2.
    QCOMPARE(TForm1TestAccess::searchPosition(*f.window), 2);
    // Selecting the current row again reloads nothing: the unsaved text stays.
    f.control<QLineEdit>("CodeUoo").setText(QStringLiteral("77"));
    // Had the card been loaded again, "77" would have been replaced by the stored code 2.
    f.selectRow(2);
    QCOMPARE(f.text("CodeUoo"), QStringLiteral("77"));
}

// The fixture derives the card's values from the row number, so row 4 gives code 104, number "N4"
// and its object text, stored in slot 3.
void CardListAndWorkflowTest::savingCreatesACardAndItsRow()
{
    MainWindowFixture f;
    f.startValidNewCard(4);
    f.window->BitBtn2Click();
    QVERIFY2(f.messages.shown.isEmpty(), qPrintable(f.messages.lastText()));
    const Card& card = f.database->card(3);
    QVERIFY(isCardUsed(card));
    QCOMPARE(std::uint32_t{card.deviceCode}, 104u);
    // Exact equality of times works because the window takes its time from the fixture's clock,
    // which must stand still between the save and these lines.
    QCOMPARE(double{card.changedAt}, daysFromDateTime(f.clock.now()));
    QCOMPARE(f.cell(4, 1), QStringLiteral("104"));
    QCOMPARE(f.cell(4, 2), QStringLiteral("N4"));
    QCOMPARE(f.cell(4, 3), QStringLiteral("Объект 4"));
    QCOMPARE(f.cell(4, 4), dateTimeText(f.clock.now()));
    QCOMPARE(f.cell(4, 5), QString());
    QVERIFY(!TForm1TestAccess::editMode(*f.window));
    // The flag stays set although the file has already been written. It is what makes closing
    // write the file once more, as closeWritesTheFileOnlyAfterASave shows.
    QVERIFY(TForm1TestAccess::databaseChanged(*f.window));
    QCOMPARE(QFileInfo(f.databasePath()).size(), kDatabaseFileSize);
    QCOMPARE(f.control<QPushButton>("BitBtn1").text(), QStringLiteral("Включить редактирование"));
}

// Hits are slots 2 and 6, with slot 4 between them as a miss, and the case of the letters differs
// from the search text on purpose.
void CardListAndWorkflowTest::searchStepsThroughHitsAndWraps()
{
    MainWindowFixture f({{2, usedCard(3, "c3", "Склад СЕВЕР")},
                         {4, usedCard(5, "c5", "дом")},
                         {6, usedCard(7, "c7", "склад юг")}});
    auto& search = f.control<QLineEdit>("SearchEdit");
    search.setText(QStringLiteral("СКЛАД"));  // typing restarts from the top
    QCOMPARE(f.database->currentIndex, 2);
    // Choosing row 5 moves the start to slot 5, so Return finds slot 6 and leaves the position at
    // 7. The next Return finds nothing from 7 to the end, wraps to the top and reaches slot 2
    // again; the button then goes on to 6.
    f.selectRow(5);
    QTest::keyClick(&search, Qt::Key_Return);
    QCOMPARE(f.database->currentIndex, 6);
    QCOMPARE(TForm1TestAccess::searchPosition(*f.window), 7);
    QTest::keyClick(&search, Qt::Key_Return);
    QCOMPARE(f.database->currentIndex, 2);
    f.control<QToolButton>("SpeedButton3").click();
    QCOMPARE(f.database->currentIndex, 6);
    search.setText(QString());  // an empty text finds nothing
    QCOMPARE(f.database->currentIndex, 6);
    search.setText(QStringLiteral("нет такого"));
    // A text without a hit leaves the current card alone and shows no message, so the user can go
    // on typing undisturbed.
    QCOMPARE(f.database->currentIndex, 6);
    QVERIFY(f.messages.shown.isEmpty());
}

// The texts are made once the window has been drawn; a card saved afterwards is searched as saved.
void CardListAndWorkflowTest::shownWindowMakesTheSearchTextsAhead()
{
    MainWindowFixture f({{2, usedCard(3, "c3", "склад")}});
    QVERIFY(!TForm1TestAccess::searchIsPrepared(*f.window));
    f.window->show();
    // Polled, because the preparation runs from the event loop after the first drawing and not
    // inside show().
    QTRY_VERIFY(TForm1TestAccess::searchIsPrepared(*f.window));
    f.startValidNewCard(9);
    f.apply({QStringLiteral("Edit1=Новый склад")});
    f.window->BitBtn2Click();
    // Saving left slot 8 current, so the test moves away first. Otherwise a search that missed the
    // new text would still end on the expected slot.
    f.selectRow(1);
    f.control<QLineEdit>("SearchEdit").setText(QStringLiteral("НОВЫЙ"));
    QCOMPARE(f.database->currentIndex, 8);
}

// The texts shown in the list match in any case, while SIM fields must match letter for letter:
// "IdAbC" is found and "idabc" is not.
void CardListAndWorkflowTest::searchComparesSimFieldsAsTyped_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("foundSlot");  // -1: stays where it was
    QTest::newRow("phone number") << "89005556677" << 4;
    QTest::newRow("sim id as typed") << "IdAbC" << 4;
    QTest::newRow("sim id other case") << "idabc" << -1;
    QTest::newRow("puk of sim 2") << "PuK2" << 4;
    QTest::newRow("list text any case") << "ОБЪЕКТ" << 4;
}

// The fields come from both SIMs of one card in slot 4, so a hit on any of them leads to the same
// slot.
void CardListAndWorkflowTest::searchComparesSimFieldsAsTyped()
{
    QFETCH(QString, text);
    QFETCH(int, foundSlot);
    Card card = usedCard(5, "c5", "объект");
    setFieldText(card.simPhone1, QStringLiteral("89005556677"));
    setFieldText(card.simId2, QStringLiteral("IdAbC"));
    setFieldText(card.simPuk2, QStringLiteral("PuK2"));
    MainWindowFixture f({{4, card}});
    f.control<QLineEdit>("SearchEdit").setText(text);
    // The window starts on slot 0, which is empty here, so an unsuccessful search is seen as the
    // index staying 0.
    QCOMPARE(f.database->currentIndex, foundSlot == -1 ? 0 : foundSlot);
}

// Slot 0 is the only hit. Return therefore has nowhere else to go, and both the current slot and
// the position, 1, stay as the click on row 1 left them.
void CardListAndWorkflowTest::searchNeverStopsOnTheCurrentRow()
{
    MainWindowFixture f({{0, usedCard(1, "one", "единственный")}, {3, usedCard(4, "four", "x")}});
    auto& search = f.control<QLineEdit>("SearchEdit");
    search.setText(QStringLiteral("единств"));
    QCOMPARE(f.database->currentIndex, 0);
    // The detour over row 4 makes the next selection a real change of row, since choosing the
    // current row again loads nothing.
    f.selectRow(4);
    f.selectRow(1);
    QTest::keyClick(&search, Qt::Key_Return);
    QCOMPARE(f.database->currentIndex, 0);
    QCOMPARE(TForm1TestAccess::searchPosition(*f.window), 1);
    // Leaving the box empty puts the placeholder back, which is searched like any text.
    search.setText(QString());
    f.window->SearchEditExit();
    QCOMPARE(search.text(), QStringLiteral("(Поиск...)"));
}

void CardListAndWorkflowTest::clickingTheSearchBoxSelectsItsText()
{
    MainWindowFixture f;
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    auto& search = f.control<QLineEdit>("SearchEdit");
    // The text at start has no dots, unlike the "(Поиск...)" put back when an empty box is left;
    // the two are not interchangeable in comparisons.
    QCOMPARE(search.text(), QStringLiteral("(Поиск)"));
    QTest::mouseClick(&search, Qt::LeftButton);
    // Polled, since the selection may settle only after the click itself has been handled.
    QTRY_COMPARE(search.selectedText(), QStringLiteral("(Поиск)"));
}

// The first three reasons mean that the user has gone to another control of this window. With the
// last two the user is expected back in the box, so it must stay empty.
void CardListAndWorkflowTest::emptySearchBoxFallsBackOnlyWhenLeft_data()
{
    QTest::addColumn<Qt::FocusReason>("reason");
    QTest::addColumn<QString>("expected");
    const QString placeholder = QStringLiteral("(Поиск...)");
    QTest::newRow("Tab") << Qt::TabFocusReason << placeholder;
    QTest::newRow("Shift+Tab") << Qt::BacktabFocusReason << placeholder;
    QTest::newRow("a click elsewhere in the window") << Qt::MouseFocusReason << placeholder;
    QTest::newRow("its own context menu") << Qt::PopupFocusReason << QString();
    QTest::newRow("another window") << Qt::ActiveWindowFocusReason << QString();
}

// Pasting into the empty box from its context menu, or after a look at another window, must
// not find the placeholder in front of the pasted text.
void CardListAndWorkflowTest::emptySearchBoxFallsBackOnlyWhenLeft()
{
    QFETCH(Qt::FocusReason, reason);
    QFETCH(QString, expected);
    MainWindowFixture f;
    auto& search = f.control<QLineEdit>("SearchEdit");
    search.setText(QString());
    // Sending the event directly makes the reason the only thing that varies, and needs neither a
    // shown window nor a real change of focus.
    QFocusEvent focusOut(QEvent::FocusOut, reason);
    QCoreApplication::sendEvent(&search, &focusOut);
    QCOMPARE(search.text(), expected);
}

// Every click on a row sets where the next search starts, the current row's click included.
void CardListAndWorkflowTest::clickOnTheCurrentRowRestartsTheSearchThere()
{
    MainWindowFixture f({{0, usedCard(1, "A", "склад")}, {2, usedCard(3, "C", "склад")}});
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    auto& search = f.control<QLineEdit>("SearchEdit");
    search.setText(QStringLiteral("склад"));
    QTest::keyClick(&search, Qt::Key_Return);
    QCOMPARE(f.database->currentIndex, 2);
    // The position falls to 0 while slot 2 stays current. That separates the two, so the click
    // below can only pass by setting the position to 3 itself and not by relying on a change of
    // row.
    search.setText(QStringLiteral("нет такого"));  // a changed text starts again from the top
    QCOMPARE(TForm1TestAccess::searchPosition(*f.window), 0);
    auto& grid = f.control<QTableView>("SetsGrid");
    const QRect current = grid.visualRect(grid.model()->index(2, 2));
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, current.center());
    QCOMPARE(f.database->currentIndex, 2);
    QCOMPARE(TForm1TestAccess::searchPosition(*f.window), 3);
}

void CardListAndWorkflowTest::deleteEmptiesTheSlot()
{
    Card card = fullCard();
    // An id other than zero in the card, so that "0000" after the deletion is a visible change.
    card.progId = 0x4242;
    MainWindowFixture f({{0, card}});
    // With the file gone, its presence at the end proves that the deletion wrote it.
    f.removeDatabaseFile();
    f.window->BitBtn1Click();
    // One answer is scripted, for the first click only; a question after the scripted answers run
    // out gets Yes.
    f.messages.answers = {MessageAnswer::No};
    f.window->BitBtn3Click();
    QVERIFY(isCardUsed(f.database->card(0)));
    QVERIFY(TForm1TestAccess::editMode(*f.window));
    QVERIFY(!f.databaseFileExists());
    f.window->BitBtn3Click();  // answered Yes
    QCOMPARE(f.messages.shown.last().text,
             QStringLiteral("Вы точно хотите удалить запись безвозвратно?"));
    QCOMPARE(f.messages.shown.last().title, QStringLiteral("Внимание"));
    // The whole record must be zero, not just the fields that mark it as used, so no text of the
    // deleted card remains in the file.
    const auto bytes = cardBytes(f.database->card(0));
    QVERIFY(std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; }));
    for (int column = 1; column <= 5; ++column)
        QCOMPARE(f.cell(1, column), QString());
    QCOMPARE(f.text("ProgID1"), QStringLiteral("0000"));
    QVERIFY(f.text("CodeUoo").isEmpty());
    QVERIFY(!TForm1TestAccess::editMode(*f.window));
    QVERIFY(f.databaseFileExists());
    // Deleting leaves nothing pending, unlike saving, after which the flag stays set until the
    // window closes.
    QVERIFY(!TForm1TestAccess::databaseChanged(*f.window));
}

// Answering No must keep both the mode and the typed text; answering Yes brings the stored text
// back from the database.
void CardListAndWorkflowTest::cancellingEditAsksFirst()
{
    MainWindowFixture f({{0, fullCard()}});
    f.window->BitBtn1Click();
    f.apply({"Edit1=изменено"});
    f.messages.answers = {MessageAnswer::No};
    f.window->BitBtn1Click();
    QCOMPARE(f.messages.lastText(),
             QStringLiteral("Все изменения будут утеряны. Отменить редактирование?"));
    QVERIFY(TForm1TestAccess::editMode(*f.window));
    QCOMPARE(f.text("Edit1"), QStringLiteral("изменено"));
    QCOMPARE(f.control<QPushButton>("BitBtn1").text(), QStringLiteral("Отменить редактирование"));
    f.window->BitBtn1Click();  // Yes
    QVERIFY(!TForm1TestAccess::editMode(*f.window));
    QCOMPARE(f.text("Edit1"), QStringLiteral("Склад"));
}

void CardListAndWorkflowTest::closingInEditModeAsks()
{
    MainWindowFixture f;
    f.window->show();
    f.window->BitBtn1Click();
    f.messages.answers = {MessageAnswer::No};
    // close() returns false when the window refuses the close event, which is how the answer No
    // reaches the caller.
    QVERIFY(!f.window->close());
    QCOMPARE(f.messages.lastText(), QStringLiteral("Включен режим редактирования. Хотите выйти из "
                                                   "программы без сохранения текущей записи?"));
    QVERIFY(f.window->isVisible());
    QVERIFY(TForm1TestAccess::editMode(*f.window));
    // The scripted answer is used up, so this question gets Yes. The card being edited is dropped:
    // slot 0 stays unused and no file appears.
    QVERIFY(f.window->close());  // Yes: closes without storing
    QVERIFY(!isCardUsed(f.database->card(0)));
    QVERIFY(!f.databaseFileExists());
}

void CardListAndWorkflowTest::closeWritesTheFileOnlyAfterASave()
{
    {
        // The inner block ends this fixture, with its window and database, before the second one
        // is built.
        MainWindowFixture f({{0, fullCard()}});
        f.removeDatabaseFile();
        f.window->show();
        QVERIFY(f.window->close());
        QVERIFY(!f.databaseFileExists());
    }
    MainWindowFixture f;
    f.window->show();
    f.startValidNewCard(1);
    f.window->BitBtn2Click();
    QVERIFY(f.databaseFileExists());
    // The save has already written the file, so it is removed to make sure that the one found
    // after closing came from closing.
    f.removeDatabaseFile();
    QVERIFY(f.window->close());
    QCOMPARE(QFileInfo(f.databasePath()).size(), kDatabaseFileSize);
}

// The two lists are exact opposites: what works while viewing is disabled while editing, and the
// other way round. A new control that depends on the mode belongs in one of them.
void CardListAndWorkflowTest::editModeEnabling()
{
    MainWindowFixture f;
    const QStringList viewing{"ProgBtn",    "SpeedButton1", "SetsGrid",
                              "SearchEdit", "SpeedButton3", "ctrlWinBtn"};
    const QStringList editing{"GroupBox1",     "BitBtn2",   "BitBtn3",     "MainGSM_Sheet",
                              "Add_GSM_Sheet", "SMS_Sheet", "UpdateSheet", "Res_Pcn_Sheet",
                              "Out1Page",      "BuzzerPage"};
    // The third pass tests the way back, which a control that is enabled but never disabled again
    // would fail. The click is skipped when the mode already fits, as in the first pass, and the
    // question on leaving edit mode is answered Yes.
    for (const bool on : {false, true, false}) {
        if (on != TForm1TestAccess::editMode(*f.window))
            f.window->BitBtn1Click();
        for (const QString& name : viewing)
            QVERIFY2(f.window->findChild<QWidget*>(name)->isEnabled() == !on, qPrintable(name));
        for (const QString& name : editing)
            QVERIFY2(f.window->findChild<QWidget*>(name)->isEnabled() == on, qPrintable(name));
    }
    QVERIFY(!f.control<QWidget>("Progress").isVisibleTo(f.window.get()));
    QCOMPARE(f.control<QPushButton>("ProgBtn").text(), QStringLiteral("Программировать"));
    QCOMPARE(f.control<QPushButton>("SpeedButton1").text(), QStringLiteral("Считать"));
    QVERIFY(!TForm1TestAccess::progressTimer(*f.window).isActive());
    QCOMPARE(TForm1TestAccess::progressTimer(*f.window).interval(), 100);
}

namespace {

// Clicks the tab itself, as a user does, instead of setting the index. The page must belong to
// these pages and its tab must be showing, or there is no tab rectangle to click.
void openTab(QTabWidget& pages, const QWidget& page)
{
    QTabBar& bar = *pages.tabBar();
    QTest::mouseClick(&bar, Qt::LeftButton, {}, bar.tabRect(pages.indexOf(&page)).center());
}

}  // namespace

// The tab pages not on screen at start show the card when their tab is opened, keep the user's
// edits, and look the same whenever they are opened.
void CardListAndWorkflowTest::tabPagesShowTheCardAndKeepEdits()
{
    // Both windows show the same card: f is edited and saved between opening its tabs, while g is
    // left alone and serves as the picture to compare with.
    const Card card = fullCard();
    MainWindowFixture f({{0, card}});
    MainWindowFixture g({{0, card}});
    for (const MainWindowFixture* fixture : {&f, &g}) {
        fixture->window->show();
        QVERIFY(QTest::qWaitForWindowExposed(fixture->window.get()));
    }
    auto& network = f.control<QTabWidget>("PageControl1");
    // Taken from the page visible at start, whose place is already settled; pages opened later
    // must get exactly the same rectangle.
    const QRect placed = network.currentWidget()->geometry();

    f.window->BitBtn1Click();
    f.apply({QStringLiteral("Pin1Edit=9999")});
    openTab(network, f.control<QWidget>("SMS_Sheet"));
    const auto* number = f.window->findChild<QLineEdit*>(QStringLiteral("smsNumber1Edit"));
    QVERIFY(number != nullptr);
    QVERIFY(number->isVisible());
    QCOMPARE(number->text(), fieldText(card.smsNumber1));
    QCOMPARE(network.currentWidget()->geometry(), placed);
    QCOMPARE(f.text("Pin1Edit"), QStringLiteral("9999"));  // the user's edit stays

    // Opening the buzzer's page describes its profile.
    auto& outputs = f.control<QTabWidget>("PageControl2");
    // Output profile 1 is the buzzer's; the list index and the description must both follow from
    // it as soon as the page opens.
    openTab(outputs, f.control<QWidget>("BuzzerPage"));
    QCOMPARE(f.control<QComboBox>("RelayComboBox2").currentIndex(), int{card.outputProfile[1]});
    QCOMPARE(f.control<QLabel>("Label40").text(), buzzerProfileText(card.outputProfile[1]));

    f.window->BitBtn2Click();
    QVERIFY2(f.messages.shown.isEmpty(), qPrintable(f.messages.lastText()));
    QCOMPARE(fieldText(f.database->card(0).simPin1), QStringLiteral("9999"));
    // UpdateSheet has not been opened yet at this save. Its fields must still go back into the
    // card unchanged and not be stored as empty.
    QCOMPARE(fieldText(f.database->card(0).updateServerAddress),
             fieldText(card.updateServerAddress));
    for (const char* page : {"UpdateSheet", "Add_GSM_Sheet", "Res_Pcn_Sheet"}) {
        openTab(network, f.control<QWidget>(page));
        auto& gNetwork = g.control<QTabWidget>("PageControl1");
        openTab(gNetwork, g.control<QWidget>(page));
        QCOMPARE(network.currentWidget(), &f.control<QWidget>(page));
        QCOMPARE(network.currentWidget()->geometry(), placed);
        // Compares the pages pixel by pixel, so a field that shows another text, state or place in
        // f than in g fails. None of these pages holds the PIN that was changed.
        QVERIFY2(
            network.currentWidget()->grab().toImage() == gNetwork.currentWidget()->grab().toImage(),
            page);
    }
}

// A card whose device has no reserve console hides that tab while it is open; the tab that opens
// instead shows that card.
void CardListAndWorkflowTest::tabOpenedAsItsCardIsShownShowsThatCard()
{
    // Firmware version 1 is what hides the reserve console's tab. The three texts set below belong
    // to this card alone, so anything left over from the first card would show.
    Card older = usedCard(7, "O", "o");
    older.firmwareVersion = 1;
    setFieldText(older.updateServerAddress, QStringLiteral("older.example"));
    setFieldText(older.updateServerPort, QStringLiteral("7101"));
    setFieldText(older.paramsServerPort, QStringLiteral("7102"));
    MainWindowFixture f({{0, fullCard()}, {1, older}});
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    auto& network = f.control<QTabWidget>("PageControl1");
    openTab(network, f.control<QWidget>("Res_Pcn_Sheet"));

    // No tab is clicked here: the tab widget moves on to UpdateSheet by itself when the open page
    // is hidden, in the middle of showing the card. The page must still end up with the new card's
    // texts.
    f.selectRow(2);
    QCOMPARE(network.currentWidget(), &f.control<QWidget>("UpdateSheet"));
    QCOMPARE(f.text("ipUpdateEdit"), QStringLiteral("older.example"));
    QVERIFY(f.control<QLineEdit>("ipUpdateEdit").isVisible());
}

void CardListAndWorkflowTest::keysButtonOpensTheKeyWindow()
{
    // Code 32000 is one that the checks accept with partitions, being in their range and a
    // multiple of 32.
    Card card = usedCard(32000, "P", "p");
    card.firmwareVersion = 1;
    card.optionFlags = OptionFlag::PartitionSupport;
    MainWindowFixture f({{0, card}, {1, usedCard(2, "Q", "q")}});
    int opened = 0;
    // A counter takes the place of the key window, so the click can be tested without opening one.
    f.window->setKeysWindowOpener([&] { ++opened; });
    auto& keys = f.control<QPushButton>("keysWinBtn");
    QVERIFY(keys.isEnabled());
    keys.click();
    QCOMPARE(opened, 1);
    // Editing disables the button even though the card has partitions; the second click cancels
    // the edit, with the question answered Yes, and the button returns.
    f.window->BitBtn1Click();
    QVERIFY(!keys.isEnabled());
    f.window->BitBtn1Click();
    QVERIFY(keys.isEnabled());
    f.selectRow(2);  // a card without partition support
    QVERIFY(!keys.isEnabled());
}

// Builds its parts by hand instead of using the fixture, because the broken file must exist before
// the database is opened.
void CardListAndWorkflowTest::unreadableDatabaseIsReported()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ProgInfo_20.K5T"));
    {
        // The block closes the file, which also writes out its buffer, before CardDatabase reads
        // it. At 500 bytes it is far too short for 9000 cards.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(500, 'x'));
    }
    // Database, messages and clock are declared before the window that uses them, so they are
    // destroyed after it.
    CardDatabase database(path);
    ScriptedMessageService messages;
    VirtualClock clock;
    TForm1 window(database, messages, clock);
    // Building the window stays silent; the report is a separate call, left to whoever starts the
    // program.
    QVERIFY(messages.shown.isEmpty());
    window.reportUnreadableDatabase();
    QCOMPARE(messages.shown.size(), 1);
    QVERIFY(messages.lastText().contains(QFileInfo(path).fileName()));
    // unreadableFile() may be dereferenced only when the database met a file it could not read, as
    // it did here.
    QCOMPARE(messages.lastText(), unreadableFileMessage(*database.unreadableFile()));
}

QTEST_MAIN(CardListAndWorkflowTest)
#include "CardListAndWorkflowTest.moc"
