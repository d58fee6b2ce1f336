/*
 * Drives the main window through its own controls over a temporary database file and compares what
 * the controls, the card list and the in-memory cards hold afterwards. A typical test builds a
 * window, enters edit mode with BitBtn1Click(), puts values in with apply(), saves with
 * BitBtn2Click(), and then reads the shown messages, the database and the list cells. No window is
 * shared between tests, so their order does not matter. List rows count from 1 and card slots from
 * 0, so selectRow(2) shows cards[1]. The scripted message service answers questions at once and
 * the virtual clock makes times comparable.
 */
#include "MainWindowFixture.h"

#include "data/CardOptions.h"
#include "data/DayDate.h"
#include "data/Text1251.h"
#include "ui/main/EditorSettings.h"
#include "ui/main/ProfileTexts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>
#include <QPushButton>
#include <QSet>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

using namespace k5t;
using namespace k5t::test;

namespace {

// Title of the delete question. The boxes of failed checks carry the same word with an exclamation
// mark, so this constant does not fit them.
const QString kMainTitle = QStringLiteral("Внимание");

// Gives a card whose settings mostly differ from those of an empty slot, so that a copied field
// can be told from a default. Paired fields hold different values (ports 7001 and 7002, reserve
// ports 6000 and 6001), which makes a mix-up of the two visible.
Card fullCard()
{
    Card card = usedCard(200, QStringLiteral("К-200"), QStringLiteral("Склад"));
    setFieldText(card.serverAddress1, QStringLiteral("srv1.example"));
    setFieldText(card.serverPort1, QStringLiteral("7001"));
    setFieldText(card.apn1, QStringLiteral("apn.one"));
    setFieldText(card.simPin1, QStringLiteral("1111"));
    setFieldText(card.simPin2, QStringLiteral("2222"));
    setFieldText(card.serverAddress2, QStringLiteral("srv2.example"));
    setFieldText(card.serverPort2, QStringLiteral("7002"));
    setFieldText(card.apn2, QStringLiteral("apn.two"));
    setFieldText(card.reserveAddress2, QStringLiteral("192.168.0.2"));
    setFieldText(card.smsNumber1, QStringLiteral("89001112233"));
    setFieldText(card.smsObjectName, QStringLiteral("Склад"));
    setFieldText(card.updateServerAddress, QStringLiteral("upd.example"));
    setFieldText(card.updateServerPort, QStringLiteral("31000"));
    setFieldText(card.paramsServerPort, QStringLiteral("31001"));
    setFieldText(card.reserveAddress1, QStringLiteral("192.168.0.1"));
    setFieldText(card.reservePort1, QStringLiteral("6000"));
    setFieldText(card.reservePort2, QStringLiteral("6001"));
    // Type 4 on the first loop is the entry loop, and type 5 on the second is a pass-through loop,
    // which is kept only behind an entry loop. Another first type would break the pair as soon as
    // a user's choice ran the loop rules.
    card.loopType = {4, 5};
    card.loopPartition = {0, 0};
    card.outputProfile = {8, 2};
    // Lies inside the 0-120 seconds demanded for an entry loop and differs from 60, the value that
    // unreadable delay text is stored as.
    card.entryDelay = 45;
    card.smsFlags = SmsFlag::SendToNumber1 | SmsFlag::Fire;
    card.optionFlags = OptionFlag::AutoUpdateAllowed;
    // With duplication on, a save demands both reserve addresses and both reserve ports, so the
    // four reserve fields above must stay filled.
    card.reserveFlags = ReserveFlag::DuplicationOn;
    return card;
}

}  // namespace

// Qt Test runs each private slot as a test. A slot ending in _data is not a test of its own: it
// fills a table, and the slot of the same name without the ending runs once for each row of it.
class TForm1Test : public QObject {
    Q_OBJECT
private slots:
    void cardListHasItsShape();
    void everyEditAndListHasALabel();
    void hiddenControlsStayHidden();
    void mouseSelectionShowsTheCard();
    void startShowsSlotZero();
    void emptySlotShowsTheBareTemplate();
    void newCardInheritsFromTheLastStoredCard();
    void keyboardSelectionShowsTheCard();
    void savingCreatesACardAndItsRow();
    void storeConversions_data();
    void storeConversions();
    void storeKeepsKeysAndProgrammingStamps();
    void failedCheckShowsItsMessage_data();
    void failedCheckShowsItsMessage();
    void codeOfAnotherCardIsTaken();
    void loopRules_data();
    void loopRules();
    void listsSetByCodeRunNoRule();
    void versionDecidesPartitionsAndReserveSheet();
    void storedPartitionCardKeepsItsPartitions();
    void smsAndReserveEnabling();
    void updateDefaultsFillAllThree();
    void profileDescriptionFollowsPageAndChoice();
    void searchStepsThroughHitsAndWraps();
    void searchComparesSimFieldsAsTyped_data();
    void searchComparesSimFieldsAsTyped();
    void searchNeverStopsOnTheCurrentRow();
    void deleteEmptiesTheSlot();
    void cancellingEditAsksFirst();
    void closingInEditModeAsks();
    void closeWritesTheFileOnlyAfterASave();
    void editModeEnabling();
    void keysButtonOpensTheKeyWindow();
    void unreadableDatabaseIsReported();
    void damagedVersionLeavesTheListAlone();
};

// Uses an empty database on purpose: the list has a row for each of the 9000 slots, whether or not
// a card is stored there.
void TForm1Test::cardListHasItsShape()
{
    MainWindowFixture f;
    auto& grid = f.control<QTableView>("SetsGrid");
    QCOMPARE(grid.model()->rowCount(), 9000);
    QCOMPARE(grid.model()->columnCount(), 6);
    const QStringList titles{QString(), QStringLiteral("Код УО"), QStringLiteral("№ карточки"),
                             QStringLiteral("Объект"), QStringLiteral("Дата изменений"),
                             QStringLiteral("Дата программирования")};
    const int widths[] = {64, 59, 101, 435, 144, 131};
    for (int column = 0; column < 6; ++column) {
        QCOMPARE(grid.model()->headerData(column, Qt::Horizontal).toString(), titles[column]);
        QCOMPARE(grid.columnWidth(column), widths[column]);
    }
    // The model counts rows from 0 and cell() from 1, so model row 8999 and cell row 9000 are the
    // same last line. Its column 0 shows the row number.
    QCOMPARE(grid.rowHeight(8999), 20);
    QCOMPARE(f.cell(9000, 0), QStringLiteral("9000"));
    QCOMPARE(grid.selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(f.window->size(), QSize(974, 580));
    QCOMPARE(f.window->windowTitle(), QStringLiteral("Утилита программирования УОО K5T - Версия 1.04"));
    QCOMPARE(f.control<QLabel>("CodeUooLabel").buddy(), &f.control<QLineEdit>("CodeUoo"));
}

// Collects the buddies of all labels in a set and then looks up each field in it. Labels without a
// buddy add a null pointer, which matches no field and does no harm.
void TForm1Test::everyEditAndListHasALabel()
{
    MainWindowFixture f;
    QSet<QWidget*> labelled;
    for (QLabel* label : f.window->findChildren<QLabel*>())
        labelled.insert(label->buddy());
    QList<QWidget*> fields;
    for (QLineEdit* edit : f.window->findChildren<QLineEdit*>()) {
        // An editable combo box owns a line edit that findChildren() also returns. It is left out
        // because the label belongs to the combo box, and counting it would spoil the total below.
        if (qobject_cast<QComboBox*>(edit->parent()) == nullptr)  // a list's own inner edit
            fields.append(edit);
    }
    for (QComboBox* list : f.window->findChildren<QComboBox*>())
        fields.append(list);
    // Fixes the number of fields, so that controls missing from the window cannot let the loop
    // below pass with less to check. Adding or removing an edit box or list means changing this
    // number.
    QCOMPARE(fields.size(), 57);
    for (QWidget* field : fields)
        QVERIFY2(labelled.contains(field), qPrintable(field->objectName()));
}

void TForm1Test::hiddenControlsStayHidden()
{
    MainWindowFixture f({{0, usedCard(1, "A", "a")}});
    // The window has to be shown: isVisible() is false for every child of a hidden window, so the
    // checks below would otherwise pass without proving anything.
    f.window->show();
    f.window->BitBtn1Click();
    // Choosing a version shows and hides controls, so each one is tried to make sure that the
    // switch brings none of these back.
    for (int version : {0, 1, 2}) {
        f.apply({QStringLiteral("VersionCombo=%1").arg(version)});
        for (const char* name : {"UseSim1", "UseSim2", "Cord3", "Cord8", "EthGroup", "balEnable",
                                 "RelayComboBox3", "Progress"})
            QVERIFY2(!f.control<QWidget>(name).isVisible(), name);
        auto& network = f.control<QTabWidget>("PageControl1");
        // Asks for the tab rather than the page, because a page that is not the current one is
        // invisible even when its tab can be reached.
        QVERIFY(!network.isTabVisible(network.indexOf(&f.control<QWidget>("Bal_Sheet"))));
        QVERIFY(!f.control<QTabWidget>("PageControl2").isTabVisible(2));
    }
    QCOMPARE(f.control<QLineEdit>("CodeUoo").maxLength(), 9);
    // Ten characters take indexes 0 to 9 of the stored card number and leave index 10 for the
    // closing zero, which storeConversions() checks.
    QCOMPARE(f.control<QLineEdit>("NCardEdit").maxLength(), 10);
    QCOMPARE(f.control<QLineEdit>("ipUpdateEdit").maxLength(), 18);
    QCOMPARE(f.control<QLineEdit>("Edit1").maxLength(), 99);
    QCOMPARE(f.control<QComboBox>("Cord2").itemText(5), QStringLiteral("Проходной охранный шлейф"));
    QCOMPARE(f.control<QCheckBox>("partSupportCheck").toolTip(),
             QStringLiteral("Внимание! При включенной поддержке разделов УО работает по протоколу КО. При этом код УО должен быть в диапазоне 32000-64000, и быть кратным 32."));
}

void TForm1Test::mouseSelectionShowsTheCard()
{
    MainWindowFixture f({{0, usedCard(1, "A", "a")}, {2, usedCard(3, "C", "c")}});
    f.window->show();
    // The click below is aimed by coordinates, so the window must be on screen and laid out before
    // the cell's rectangle is asked for.
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    auto& grid = f.control<QTableView>("SetsGrid");
    // Model row 2 is slot 2, with the empty slot 1 in between. Any column would do, as a click
    // selects the whole row.
    const QRect cellRect = grid.visualRect(grid.model()->index(2, 3));
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cellRect.center());
    QCOMPARE(f.database->currentIndex, 2);
    QCOMPARE(f.text("NCardEdit"), QStringLiteral("C"));
}

// Nothing is clicked or selected here: building the window is enough to show the first slot, in
// viewing mode and without a message.
void TForm1Test::startShowsSlotZero()
{
    MainWindowFixture f({{0, fullCard()}});
    QCOMPARE(f.database->currentIndex, 0);
    QCOMPARE(f.text("CodeUoo"), QStringLiteral("200"));
    QCOMPARE(f.text("Edit1"), QStringLiteral("Склад"));
    QCOMPARE(f.cell(1, 1), QStringLiteral("200"));
    QCOMPARE(f.cell(1, 2), QStringLiteral("К-200"));
    // fullCard() sets no programming time, and the date column then stays blank instead of showing
    // a date for zero.
    QCOMPARE(f.cell(1, 5), QString());
    // The list index equals the stored loop type: the types {4, 5} appear as items 4 and 5.
    QCOMPARE(f.control<QComboBox>("Cord1").currentIndex(), 4);
    QCOMPARE(f.control<QComboBox>("Cord2").currentIndex(), 5);
    QCOMPARE(f.text("timePassEdit"), QStringLiteral("45"));
    QVERIFY(f.control<QCheckBox>("resPcnCheck").isChecked());
    QVERIFY(!f.window->editMode());
    QVERIFY(!f.control<QWidget>("GroupBox1").isEnabled());
    QVERIFY(f.messages.shown.isEmpty());
}

// An unused slot is shown through the new-card template. As no card has been stored yet, the
// template holds just its built-in values: version 2, the default update server and its two ports,
// and everything else empty or off.
void TForm1Test::emptySlotShowsTheBareTemplate()
{
    MainWindowFixture f;
    QCOMPARE(f.database->currentIndex, 0);
    for (const char* name : {"CodeUoo", "NCardEdit", "Edit1", "Pin1Edit", "Ip1GsmEdit", "APN2Edit",
                             "smsNumber1Edit", "Ip1ResEdit"})
        QVERIFY2(f.text(name).isEmpty(), name);
    QCOMPARE(f.control<QComboBox>("VersionCombo").currentIndex(), 2);
    for (const char* name : {"IndicZU", "powerCtrlOffCheck", "allowUpdateCheck", "partSupportCheck",
                             "allowParamsUpdate", "sendSMS1Check", "resPcnCheck"})
        QVERIFY2(!f.control<QCheckBox>(name).isChecked(), name);
    QCOMPARE(f.text("ipUpdateEdit"), QString::fromLatin1(kDefaultUpdateServerHost));
    QCOMPARE(f.text("portUpdateEdit"), QStringLiteral("25001"));
    QCOMPARE(f.text("portParamsEdit"), QStringLiteral("25002"));
    // The identifiers are shown as four hexadecimal digits with leading zeros: 0 gives 0000, and
    // 0xBEEF gives BEEF in storeKeepsKeysAndProgrammingStamps().
    QCOMPARE(f.text("ProgID1"), QStringLiteral("0000"));
    QCOMPARE(f.text("ProgID2"), QStringLiteral("0000"));
    QVERIFY(!f.control<QPushButton>("keysWinBtn").isEnabled());
    QCOMPARE(f.control<QLabel>("Label40").text(), outputProfileText(0));
}

// Separates what a new card takes over from the last stored one (servers, access points, reserve
// settings, loops, outputs, delay) from what must start blank: the code, card number, object, PIN,
// SMS fields and option ticks belong to a single device.
void TForm1Test::newCardInheritsFromTheLastStoredCard()
{
    MainWindowFixture f({{0, fullCard()}});
    f.window->BitBtn1Click();
    f.window->BitBtn2Click();  // stores slot 0 and derives the template from it
    // A save that succeeds shows no box. If a check refuses the card, the text of its message
    // becomes the failure text, which tells which rule was broken.
    QVERIFY2(f.messages.shown.isEmpty(), qPrintable(f.messages.lastText()));
    // Row 2 is the unused slot 1, so what appears is the template just derived from slot 0.
    f.selectRow(2);
    QCOMPARE(f.text("Ip1GsmEdit"), QStringLiteral("srv1.example"));
    QCOMPARE(f.text("Port1GsmEdit"), QStringLiteral("7001"));
    QCOMPARE(f.text("APN1Edit"), QStringLiteral("apn.one"));
    QCOMPARE(f.text("ipUpdateEdit"), QStringLiteral("upd.example"));
    QCOMPARE(f.text("Ip1ResEdit"), QStringLiteral("192.168.0.1"));
    QCOMPARE(f.text("Port1ResEdit"), QStringLiteral("6000"));
    QCOMPARE(f.text("Port2ResEdit"), QString());  // the second reserve port is not inherited
    QCOMPARE(f.control<QComboBox>("Cord1").currentIndex(), 4);
    QCOMPARE(f.control<QComboBox>("RelayComboBox1").currentIndex(), 8);
    QCOMPARE(f.text("timePassEdit"), QStringLiteral("45"));
    for (const char* name : {"CodeUoo", "Pin1Edit", "smsNumber1Edit", "smsObjNameEdit", "Edit1",
                             "NCardEdit"})
        QVERIFY2(f.text(name).isEmpty(), name);
    QVERIFY(!f.control<QCheckBox>("sendSMS1Check").isChecked());
    QVERIFY(!f.control<QCheckBox>("allowUpdateCheck").isChecked());  // option bits cleared
    QVERIFY(!f.control<QCheckBox>("resPcnCheck").isChecked());
    QCOMPARE(f.control<QComboBox>("VersionCombo").currentIndex(), 2);
}

void TForm1Test::keyboardSelectionShowsTheCard()
{
    MainWindowFixture f({{0, usedCard(1, "A", "a")}, {1, usedCard(2, "B", "b")}});
    auto& grid = f.control<QTableView>("SetsGrid");
    grid.setFocus();
    QTest::keyClick(&grid, Qt::Key_Down);
    QCOMPARE(f.database->currentIndex, 1);
    QCOMPARE(f.text("CodeUoo"), QStringLiteral("2"));
    // The search position is the list row of the current card, one more than its slot index: slot
    // 1 gives 2. The next search goes on from there.
    QCOMPARE(f.window->searchPosition(), 2);
    // Selecting the current row again reloads nothing: the unsaved text stays.
    f.control<QLineEdit>("CodeUoo").setText(QStringLiteral("77"));
    f.selectRow(2);
    QCOMPARE(f.text("CodeUoo"), QStringLiteral("77"));
}

void TForm1Test::savingCreatesACardAndItsRow()
{
    MainWindowFixture f;
    // Row 4 is slot 3. The code 104, the number N4 and the object name expected below are what the
    // fixture types in for this row.
    f.startValidNewCard(4);
    f.window->BitBtn2Click();
    QVERIFY2(f.messages.shown.isEmpty(), qPrintable(f.messages.lastText()));
    const Card& card = f.database->cards[3];
    QVERIFY(isCardUsed(card));
    QCOMPARE(card.deviceCode, 104u);
    // Exact equality holds because the virtual clock gives the same time here as it did during the
    // save.
    QCOMPARE(card.changedAt, daysFromDateTime(f.clock.now()));
    QCOMPARE(f.cell(4, 1), QStringLiteral("104"));
    QCOMPARE(f.cell(4, 2), QStringLiteral("N4"));
    QCOMPARE(f.cell(4, 3), QStringLiteral("Объект 4"));
    QCOMPARE(f.cell(4, 4), dateTimeText(f.clock.now()));
    // Saving stamps the change date alone; the programming date stays blank because the card has
    // not been written to a device.
    QCOMPARE(f.cell(4, 5), QString());
    QVERIFY(!f.window->editMode());
    // The flag stays set although the save has already written the file.
    // closeWritesTheFileOnlyAfterASave() relies on this for the second write on closing.
    QVERIFY(f.window->databaseChanged());
    // The file has a fixed size that does not depend on how many cards are used: one stored card
    // already gives the full length.
    QCOMPARE(QFileInfo(f.databasePath()).size(), kDatabaseFileSize);
    QCOMPARE(f.control<QPushButton>("BitBtn1").text(), QStringLiteral("Включить редактирование"));
}

void TForm1Test::storeConversions_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("delay");
    QTest::addColumn<QString>("cardNumber");
    QTest::addColumn<uint>("storedCode");
    QTest::addColumn<int>("storedDelay");
    QTest::addColumn<QString>("storedCardNumber");
    QTest::newRow("plain") << "31999" << "120" << "1234567890" << 31999u << 120 << "1234567890";
    QTest::newRow("empty code reads 1") << "" << "0" << "A" << 1u << 0 << "A";
    // Text that is not a number as a whole falls back to a fixed value: 12a becomes 1, not 12, and
    // abc becomes a delay of 60.
    QTest::newRow("letters read 1 and 60") << "12a" << "abc" << "A" << 1u << 60 << "A";
    // The delay is stored in one byte: 300 - 256 = 44.
    QTest::newRow("delay keeps its low byte") << "5" << "300" << "A" << 5u << 44 << "A";
}

void TForm1Test::storeConversions()
{
    QFETCH(QString, code);
    QFETCH(QString, delay);
    QFETCH(QString, cardNumber);
    MainWindowFixture f;
    f.window->BitBtn1Click();
    f.apply({"CodeUoo=" + code, "timePassEdit=" + delay, "NCardEdit=" + cardNumber});
    // Calls the store directly instead of pressing the save button, whose checks would refuse
    // texts such as 12a before any conversion took place.
    f.window->storeCard(0);
    const Card& card = f.database->cards[0];
    QTEST(card.deviceCode, "storedCode");
    // Widened to int because QTEST needs the same type as the table column, and the stored delay
    // is a single byte.
    QTEST(int{card.entryDelay}, "storedDelay");
    QTEST(fieldText(card.cardNumber), "storedCardNumber");
    // The plain row fills all ten characters, so this shows that the longest card number still
    // ends in a zero byte.
    QCOMPARE(card.cardNumber[10], '\0');
    QCOMPARE(card.firmwareVersion, std::uint8_t{2});
}

// Keys, programming time and program identifiers cannot be typed into the main window, so a store
// has to carry them over from the card already in the slot. Rebuilding the card from the controls
// alone would lose them.
void TForm1Test::storeKeepsKeysAndProgrammingStamps()
{
    Card card = fullCard();
    card.keys[0] = KeyEntry{1, 1, {1, 2, 3, 4, 5, 6}, 45000.5};
    // Leaves the entries between 0 and 5 empty, to show that a key stays at its own index and the
    // table is not packed together.
    card.keys[5] = KeyEntry{1, 7, {9, 9, 9, 9, 9, 9}, 45001.5};
    // Fractions such as .25 and .5 have an exact binary form, so the times can be compared after
    // the trip through the file and two stores.
    card.programmedAt = 45100.25;
    card.progId = 0xBEEF;
    card.prevProgId = 0x1234;
    card.imageHeader[3] = 7;  // no control holds it: a store clears it
    MainWindowFixture f({{0, card}});
    // The second round stores the result of the first, which catches a value that survives one
    // store but is lost on the next.
    for (int store = 0; store < 2; ++store) {
        f.window->BitBtn1Click();
        f.window->BitBtn2Click();
        QVERIFY2(f.messages.shown.isEmpty(), qPrintable(f.messages.lastText()));
    }
    const Card& stored = f.database->cards[0];
    QCOMPARE(stored.keys[0].code, card.keys[0].code);
    QCOMPARE(stored.keys[5].subscriber, std::uint8_t{7});
    QCOMPARE(stored.keys[5].entered, 45001.5);
    QCOMPARE(stored.programmedAt, 45100.25);
    QCOMPARE(stored.progId, std::uint16_t{0xBEEF});
    QCOMPARE(stored.prevProgId, std::uint16_t{0x1234});
    QCOMPARE(stored.imageHeader[3], std::uint8_t{0});
    QVERIFY(!f.cell(1, 5).isEmpty());
    QCOMPARE(f.text("ProgID1"), QStringLiteral("BEEF"));
    // The template never carries keys.
    QCOMPARE(f.database->newCardTemplate.keys[0].state, std::uint8_t{0});
}

// Each row lists the changes made to a card that would otherwise be accepted. The message is
// compared as a whole, so line breaks, blank lines and the order of the field names all count.
void TForm1Test::failedCheckShowsItsMessage_data()
{
    QTest::addColumn<QStringList>("edits");
    QTest::addColumn<QString>("message");  // empty: the card is saved

    const QString wrongData = QStringLiteral("Ошибочные данные в полях:\n\n");
    // Both rules are printed whichever field failed, so a message that names nothing but PIN
    // fields still ends with the port rule.
    const QString portRule = QStringLiteral("\n\n*Номера портов должны быть от 5000 до 65535\n*PIN-коды должны быть 4х-значные");
    const QString codeRange = wrongData + QStringLiteral("Код УО\n\n\nКод УОО должен быть в диапазоне 0 - 31999");
    const QString partitionRange = wrongData + QStringLiteral("Код УО\n\n\nКод УОО должен быть в диапазоне 32000 - 64000 и быть кратным 32 (Включена поддержка разделов)");
    const QString smsRule = QStringLiteral("Неверные данные в полях:\n\nНомер 1 для отправки SMS\n\nВсе используемые номера телефонов должны содержать 11 цифр и начинаться с 8");
    const QString delay = QStringLiteral("Задержка входного шлейфа должна бьть в интервале 0-120 сек.");
    const QString update = QStringLiteral("Неверные значения IP или порта сервера обновлений.");
    const QString reserve = QStringLiteral("Для работы дублирования на ПЦН необходимо заполнить все поля");
    // The version has to come first: the partition box is offered with version 1, and a change to
    // version 2 takes its tick away.
    const QStringList withPartitions{"VersionCombo=1", "partSupportCheck=1"};

    QTest::newRow("valid") << QStringList{} << QString();
    QTest::newRow("missing fields listed in order")
        << QStringList{"NCardEdit=", "CodeUoo=", "APN1Edit="}
        << QStringLiteral("Заполните ВСЕ необходимые поля перед сохранением!\nПропущенные поля:\n\nНомер карточки\nКод УО\nТочка доступа 1\n");
    // The edits are given in the reverse of the order in the message, so the order shown can come
    // only from the check itself.
    QTest::newRow("sheet order, not screen order")
        << QStringList{"Port2GsmEdit=", "APN2Edit=", "Pin2Edit="}
        << QStringLiteral("Заполните ВСЕ необходимые поля перед сохранением!\nПропущенные поля:\n\nPIN2\nТочка доступа 2\nПорт ЛУВЕ (WAN2)\n");
    QTest::newRow("logins and passwords optional") << QStringList{"LoginGsm1Edit=", "PassGsm2Edit="} << QString();
    // The search for missing fields runs first and ends the save. Port 99 is wrong as well but is
    // not mentioned.
    QTest::newRow("missing field wins over bad port")
        << QStringList{"NCardEdit=", "Port1GsmEdit=99"}
        << QStringLiteral("Заполните ВСЕ необходимые поля перед сохранением!\nПропущенные поля:\n\nНомер карточки\n");
    QTest::newRow("port 4999") << QStringList{"Port1GsmEdit=4999"} << wrongData + "Порт ЛУВЕ (WAN1)\n" + portRule;
    QTest::newRow("port 5000 and 65535") << QStringList{"Port1GsmEdit=5000", "Port2GsmEdit=65535"} << QString();
    QTest::newRow("port 65536") << QStringList{"Port2GsmEdit=65536"} << wrongData + "Порт ЛУВЕ (WAN2)\n" + portRule;
    QTest::newRow("port abcd") << QStringList{"Port1GsmEdit=abcd"} << wrongData + "Порт ЛУВЕ (WAN1)\n" + portRule;
    QTest::newRow("port 600 too short") << QStringList{"Port1GsmEdit=600"} << wrongData + "Порт ЛУВЕ (WAN1)\n" + portRule;
    // One PIN is too short and the other has four characters but not four digits. Both are named
    // in a single message, so this check does not stop at its first hit.
    QTest::newRow("pins: three digits, a letter")
        << QStringList{"Pin1Edit=123", "Pin2Edit=12a4"} << wrongData + "PIN1\nPIN2\n" + portRule;
    // Zero is a valid code, while an empty code box counts as a missing field.
    QTest::newRow("code 0") << QStringList{"CodeUoo=0"} << QString();
    QTest::newRow("code 31999") << QStringList{"CodeUoo=31999"} << QString();
    QTest::newRow("code 32000") << QStringList{"CodeUoo=32000"} << codeRange;
    QTest::newRow("code -5") << QStringList{"CodeUoo=-5"} << codeRange;
    QTest::newRow("code abc") << QStringList{"CodeUoo=abc"} << codeRange;
    // The two ends of the range and the first step inside it: 32000 = 1000 * 32, 32032 = 1001 *
    // 32, 64000 = 2000 * 32.
    for (const char* code : {"32000", "32032", "64000"})
        QTest::newRow(qPrintable(QStringLiteral("partitions, code %1").arg(code)))
            << withPartitions + QStringList{QStringLiteral("CodeUoo=%1").arg(code)} << QString();
    // Each code breaks one rule alone: 31968 = 999 * 32 is a multiple but too low, 32016 is in
    // range but halfway between two multiples, and 64032 = 2001 * 32 is a multiple but too high.
    for (const char* code : {"31968", "32016", "64032"})
        QTest::newRow(qPrintable(QStringLiteral("partitions, code %1").arg(code)))
            << withPartitions + QStringList{QStringLiteral("CodeUoo=%1").arg(code)} << partitionRange;
    QTest::newRow("sms number good") << QStringList{"sendSMS1Check=1", "smsNumber1Edit=89001234567"} << QString();
    QTest::newRow("sms number starts with 7") << QStringList{"sendSMS1Check=1", "smsNumber1Edit=79001234567"} << smsRule;
    QTest::newRow("sms number too short") << QStringList{"sendSMS1Check=1", "smsNumber1Edit=8123"} << smsRule;
    QTest::newRow("sms unticked not looked at") << QStringList{"smsNumber1Edit=x"} << QString();
    // Loop type 4 is the entry loop, which brings the delay check into play, and 121 is the first
    // value above the limit. With type 1 two rows below, even 999 passes.
    QTest::newRow("entry delay 121") << QStringList{"Cord1=4", "timePassEdit=121"} << delay;
    QTest::newRow("entry delay 0") << QStringList{"Cord1=4", "timePassEdit=0"} << QString();
    QTest::newRow("delay not tested without entry loop") << QStringList{"Cord1=1", "timePassEdit=999"} << QString();
    QTest::newRow("update address empty") << QStringList{"allowUpdateCheck=1", "ipUpdateEdit="} << update;
    QTest::newRow("update port 999") << QStringList{"allowUpdateCheck=1", "portUpdateEdit=999"} << update;
    QTest::newRow("update not allowed: not tested") << QStringList{"ipUpdateEdit=", "portUpdateEdit=1"} << QString();
    // Unlike the update address and port in the row above, the parameter port is checked even
    // while the function that uses it is off.
    QTest::newRow("params port empty, remote control off")
        << QStringList{"portParamsEdit="} << QStringLiteral("Неверные значения порта управления параметрами.");
    // Three of the four reserve fields are filled, so a single empty one is enough to refuse the
    // card.
    QTest::newRow("reserve on, second port empty")
        << QStringList{"resPcnCheck=1", "Ip1ResEdit=1.1.1.1", "Ip2ResEdit=2.2.2.2", "Port1ResEdit=7000"} << reserve;
    QTest::newRow("reserve off, all empty") << QStringList{"resPcnCheck=0"} << QString();
}

void TForm1Test::failedCheckShowsItsMessage()
{
    QFETCH(QStringList, edits);
    QFETCH(QString, message);
    MainWindowFixture f;
    // Starts from a card that passes every check, so a message can come only from the edits
    // applied next.
    f.startValidNewCard(1);
    f.apply(edits);
    f.window->BitBtn2Click();
    if (message.isEmpty()) {
        QVERIFY2(f.messages.shown.isEmpty(), qPrintable(f.messages.lastText()));
        QVERIFY(isCardUsed(f.database->cards[0]));
        return;
    }
    // Exactly one box: the first check that fails ends the save, and later checks add no boxes of
    // their own.
    QCOMPARE(f.messages.shown.size(), 1);
    QCOMPARE(f.messages.lastText(), message);
    QCOMPARE(f.messages.lastTitle(), QStringLiteral("Внимание!"));
    QCOMPARE(f.messages.shown.last().buttons, MessageButtons::Ok);
    // A refused save leaves everything as it was: edit mode stays on so that the user can correct
    // the entry, the slot stays unused and nothing is written. The database started without a
    // file, so its absence proves the last point.
    QVERIFY(f.window->editMode());
    QVERIFY(!isCardUsed(f.database->cards[0]));
    QVERIFY(!f.databaseFileExists());
}

void TForm1Test::codeOfAnotherCardIsTaken()
{
    Card deletedLooking = usedCard(300, "X", "x");
    // Whether a slot is used is judged by its change time, and a tiny value counts as unused just
    // as zero does. The code 300 in this slot is therefore free.
    deletedLooking.changedAt = 0.0005;  // an empty slot is never compared
    MainWindowFixture f({{0, usedCard(200, "A", "a")}, {5, deletedLooking}});
    // Row 3 is slot 2, which is neither of the two prepared slots, so a clash can come only from
    // comparing it with the others.
    f.startValidNewCard(3);
    f.apply({"CodeUoo=200"});
    f.window->BitBtn2Click();
    QCOMPARE(f.messages.lastText(), QStringLiteral("Такой код УО уже есть в базе"));
    // Forgets the first message, so that the empty list after the next save shows that this save
    // was accepted. Edit mode is still on after the refusal, so changing the code is enough.
    f.messages.shown.clear();
    f.apply({"CodeUoo=300"});
    f.window->BitBtn2Click();
    QVERIFY(f.messages.shown.isEmpty());
    // The edited slot's own code is no clash.
    f.window->BitBtn1Click();
    // Slot 2 now holds code 300 itself. Storing it again must leave the edited slot out of the
    // comparison, or no card could be saved twice.
    f.window->BitBtn2Click();
    QVERIFY(f.messages.shown.isEmpty());
}

// The choices run one after another as if a user made them, and each may change the other lists,
// so their order is part of the case. The expected list holds the state after the last choice.
void TForm1Test::loopRules_data()
{
    QTest::addColumn<QStringList>("choices");
    QTest::addColumn<QList<int>>("expected");  // Cord1, Cord1Part, Cord2, Cord2Part, delay enabled
    const QStringList partitions{"VersionCombo=1", "partSupportCheck=1"};
    // Partition 1 is chosen before the loop becomes an entry loop, which then puts it back to 0.
    // The last 1 means that the delay box is enabled.
    QTest::newRow("entry loop enables the delay, partition 0")
        << partitions + QStringList{"Cord1Part=1", "Cord1=4"} << QList<int>{4, 0, 0, 0, 1};
    // The pass-through loop is accepted behind type 4. When the first loop becomes type 1, the
    // second falls from 5 to 0 and the delay box is disabled.
    QTest::newRow("other loop turns a pass-through into off")
        << QStringList{"Cord1=4", "Cord2=5", "Cord1=1"} << QList<int>{1, 0, 0, 0, 0};
    QTest::newRow("separator falls back too")
        << QStringList{"Cord1=4", "Cord2=4", "Cord1=2"} << QList<int>{2, 0, 0, 0, 0};
    QTest::newRow("separator stays behind an entry loop")
        << QStringList{"Cord1=4", "Cord2=4"} << QList<int>{4, 0, 4, 0, 1};
    // The partition is chosen last and goes straight back to 0, because a pass-through loop may
    // not have its own. The next row makes the same choice for loop type 1, where it stays.
    QTest::newRow("pass-through partition snaps back")
        << partitions + QStringList{"Cord1=4", "Cord2=5", "Cord2Part=1"} << QList<int>{4, 0, 5, 0, 1};
    QTest::newRow("guard loop keeps partition 1")
        << partitions + QStringList{"Cord1=4", "Cord2=1", "Cord2Part=1"} << QList<int>{4, 0, 1, 1, 1};
    QTest::newRow("entry loop partition snaps back")
        << partitions + QStringList{"Cord1=4", "Cord1Part=1"} << QList<int>{4, 0, 0, 0, 1};
    // Taking the tick away resets both partitions but leaves the loop types at 1.
    QTest::newRow("unticking partitions sets both to 0")
        << partitions + QStringList{"Cord1=1", "Cord1Part=1", "Cord2=1", "Cord2Part=1", "partSupportCheck=0"}
        << QList<int>{1, 0, 1, 0, 0};
}

void TForm1Test::loopRules()
{
    QFETCH(QStringList, choices);
    QFETCH(QList<int>, expected);
    MainWindowFixture f;
    f.window->BitBtn1Click();
    f.apply(choices);
    const QList<int> actual{f.control<QComboBox>("Cord1").currentIndex(),
                            f.control<QComboBox>("Cord1Part").currentIndex(),
                            f.control<QComboBox>("Cord2").currentIndex(),
                            f.control<QComboBox>("Cord2Part").currentIndex(),
                            f.control<QLineEdit>("timePassEdit").isEnabled() ? 1 : 0};
    QCOMPARE(actual, expected);
    const bool partitions = f.control<QCheckBox>("partSupportCheck").isChecked();
    // The partition list can be used exactly while partition support is ticked, whatever the loop
    // types are.
    QCOMPARE(f.control<QComboBox>("Cord1Part").isEnabled(), partitions);
}

void TForm1Test::listsSetByCodeRunNoRule()
{
    MainWindowFixture f;
    f.window->BitBtn1Click();
    f.apply({"Cord1=4", "Cord2=5"});
    // From the user this choice would turn the second loop from 5 to 0, as loopRules_data() shows.
    // Set by code it must change nothing else, since otherwise loading a card could alter its
    // stored settings.
    f.control<QComboBox>("Cord1").setCurrentIndex(1);  // a rule or the binding, not the user
    QCOMPARE(f.control<QComboBox>("Cord2").currentIndex(), 5);
    f.control<QComboBox>("VersionCombo").setCurrentIndex(1);
    // The window is not shown here, so the question is whether the box would be visible if it
    // were. isVisible() would be false in any case.
    QVERIFY(!f.control<QWidget>("partSupportCheck").isVisibleTo(f.window.get()));
}

void TForm1Test::versionDecidesPartitionsAndReserveSheet()
{
    MainWindowFixture f;
    f.window->show();
    f.window->BitBtn1Click();
    auto& pages = f.control<QTabWidget>("PageControl1");
    // The position is looked up from the page once. Hiding a tab does not shift the indexes, so it
    // stays valid through all the version changes below.
    const int reserveTab = pages.indexOf(&f.control<QWidget>("Res_Pcn_Sheet"));
    QVERIFY(pages.isTabVisible(reserveTab));
    QVERIFY(!f.control<QWidget>("partSupportCheck").isVisible());
    f.apply({"VersionCombo=1", "partSupportCheck=1", "resPcnCheck=1"});
    for (const char* name : {"partSupportCheck", "Cord1Part", "Cord2Part", "Label63", "keysWinBtn"})
        QVERIFY2(f.control<QWidget>(name).isVisible(), name);
    QVERIFY(!pages.isTabVisible(reserveTab));
    // Version 2 both hides the partition controls and clears the tick. Going back to version 1
    // shows the box again but does not restore the tick.
    f.apply({"VersionCombo=2"});
    QVERIFY(!f.control<QCheckBox>("partSupportCheck").isChecked());
    QVERIFY(!f.control<QWidget>("Cord1Part").isVisible());
    QVERIFY(!f.control<QWidget>("keysWinBtn").isVisible());
    QVERIFY(pages.isTabVisible(reserveTab));
    f.apply({"VersionCombo=1"});
    QVERIFY(f.control<QWidget>("partSupportCheck").isVisible());
    QVERIFY(!f.control<QCheckBox>("partSupportCheck").isChecked());
    // The hidden reserve sheet keeps its settings, and its check still applies on save.
    QVERIFY(f.control<QCheckBox>("resPcnCheck").isChecked());
    // Fills the required fields, because the check for missing ones runs first and would hide the
    // reserve message. Code 1 is in range since partition support is now off.
    f.apply({"NCardEdit=N", "CodeUoo=1", "Pin1Edit=1234", "Pin2Edit=1234", "Ip1GsmEdit=a",
             "Ip2GsmEdit=b", "Port1GsmEdit=5000", "Port2GsmEdit=5000", "APN1Edit=a", "APN2Edit=b"});
    f.window->BitBtn2Click();
    QCOMPARE(f.messages.lastText(), QStringLiteral("Для работы дублирования на ПЦН необходимо заполнить все поля"));
}

// Loading a card sets the lists by code and so runs no loop rule: version, tick and both
// partitions must appear as stored. The code 32032 is 1001 * 32, as partition support demands.
void TForm1Test::storedPartitionCardKeepsItsPartitions()
{
    Card card = usedCard(32032, "P", "p");
    card.firmwareVersion = 1;
    card.optionFlags = OptionFlag::PartitionSupport;
    card.loopType = {1, 1};
    card.loopPartition = {1, 1};
    MainWindowFixture f({{0, card}});
    f.window->show();
    QVERIFY(f.control<QCheckBox>("partSupportCheck").isChecked());
    // Outside edit mode isEnabled() is false because the surrounding group is disabled. This
    // attribute tells whether the list itself was switched off, which must not be the case for a
    // card with partition support.
    QVERIFY(!f.control<QComboBox>("Cord1Part").testAttribute(Qt::WA_ForceDisabled));
    QCOMPARE(f.control<QComboBox>("Cord2Part").currentIndex(), 1);
    QVERIFY(f.control<QPushButton>("keysWinBtn").isVisible());
    QVERIFY(f.control<QPushButton>("keysWinBtn").isEnabled());
}

void TForm1Test::smsAndReserveEnabling()
{
    MainWindowFixture f;
    f.window->BitBtn1Click();
    // isEnabled() also takes the parents into account, so it can be true here only because edit
    // mode was entered first.
    const auto enabled = [&](const char* name) { return f.control<QWidget>(name).isEnabled(); };
    f.apply({"sendSMS1Check=0", "sendSMS2Check=0"});
    for (const char* name : {"smsNumber1Edit", "smsNumber2Edit", "smsGuardModeCheck", "smsAlarmCheck",
                             "smsFireCheck", "smsKtcCheck"})
        QVERIFY2(!enabled(name), name);
    // The object name does not depend on either tick, unlike the numbers and the event boxes.
    QVERIFY(enabled("smsObjNameEdit"));
    // Each number box follows its own tick, while the four event boxes are shared and need just
    // one of the two.
    f.apply({"sendSMS2Check=1"});
    QVERIFY(!enabled("smsNumber1Edit"));
    for (const char* name : {"smsNumber2Edit", "smsGuardModeCheck", "smsAlarmCheck", "smsFireCheck", "smsKtcCheck"})
        QVERIFY2(enabled(name), name);
    f.apply({"Ip1ResEdit=kept", "resPcnCheck=0"});
    QVERIFY(!enabled("Ip1ResEdit"));
    QVERIFY(!enabled("resKtcAlarmsCheck"));
    // Switching the reserve console off disables its boxes but does not clear them, so the entries
    // are back when it is switched on again.
    QCOMPARE(f.text("Ip1ResEdit"), QStringLiteral("kept"));
    f.apply({"resPcnCheck=1"});
    QVERIFY(enabled("Port2ResEdit"));
    // Both SIM channels are always in use.
    QVERIFY(!f.control<QWidget>("UseSim1").isVisibleTo(f.window.get()));
    QVERIFY(enabled("PassGsm2Edit"));
}

void TForm1Test::updateDefaultsFillAllThree()
{
    MainWindowFixture f;
    f.window->BitBtn1Click();
    f.apply({"allowUpdateCheck=0", "ipUpdateEdit=", "portUpdateEdit=1", "portParamsEdit=2"});
    QVERIFY(!f.control<QWidget>("ipUpdateEdit").isEnabled());
    // The parameter port does not depend on the update tick; the address is disabled by it.
    QVERIFY(f.control<QWidget>("portParamsEdit").isEnabled());
    // click() has no effect on a disabled button, so this also shows that the defaults can be
    // restored while updates are off. All three boxes are filled, including the disabled ones.
    f.control<QPushButton>("defaultUpdSettings").click();
    QCOMPARE(f.text("ipUpdateEdit"), QString::fromLatin1(kDefaultUpdateServerHost));
    QCOMPARE(f.text("portUpdateEdit"), QStringLiteral("25001"));
    QCOMPARE(f.text("portParamsEdit"), QStringLiteral("25002"));
    f.apply({"allowUpdateCheck=1"});
    QVERIFY(f.control<QWidget>("portUpdateEdit").isEnabled());
}

void TForm1Test::profileDescriptionFollowsPageAndChoice()
{
    MainWindowFixture f;
    f.window->BitBtn1Click();
    auto& description = f.control<QLabel>("Label40");
    f.apply({"RelayComboBox1=8"});
    QCOMPARE(description.text(), outputProfileText(8));
    // Set by code while the other page is open. The description takes up this choice when the page
    // changes, so the page switch itself has to read the list of the page it opens.
    f.control<QComboBox>("RelayComboBox2").setCurrentIndex(1);
    f.control<QTabWidget>("PageControl2").setCurrentIndex(1);
    QCOMPARE(description.text(), buzzerProfileText(1));
    f.apply({"RelayComboBox2=2"});
    QCOMPARE(description.text(), QStringLiteral("Кратковременно включается раз в секунду, пока идет отсчет задержки на вход или выход. Выключается по истечении времени работы таймера, или снятии с охраны"));
    // Going back shows profile 8 again: the text is worked out from the list of the open page and
    // not remembered from the last choice.
    f.control<QTabWidget>("PageControl2").setCurrentIndex(0);
    QCOMPARE(description.text(), outputProfileText(8));
    QVERIFY(!f.control<QTabWidget>("PageControl2").isTabVisible(2));
}

void TForm1Test::searchStepsThroughHitsAndWraps()
{
    MainWindowFixture f({{2, usedCard(3, "c3", "Склад СЕВЕР")}, {4, usedCard(5, "c5", "дом")},
                         {6, usedCard(7, "c7", "склад юг")}});
    auto& search = f.control<QLineEdit>("SearchEdit");
    // The capitals match both stored spellings, so case does not count. Slots 2 and 6 contain the
    // word and slot 4 does not.
    search.setText(QStringLiteral("СКЛАД"));  // typing restarts from the top
    QCOMPARE(f.database->currentIndex, 2);
    // Row 5 is slot 4, which is no hit. Return goes on from there to slot 6, and the next Return
    // passes the end of the list and comes back to slot 2.
    f.selectRow(5);
    QTest::keyClick(&search, Qt::Key_Return);
    QCOMPARE(f.database->currentIndex, 6);
    QCOMPARE(f.window->searchPosition(), 7);
    QTest::keyClick(&search, Qt::Key_Return);
    QCOMPARE(f.database->currentIndex, 2);
    // The button does the same as Return: from slot 2 it goes on to slot 6.
    f.control<QToolButton>("SpeedButton3").click();
    QCOMPARE(f.database->currentIndex, 6);
    search.setText(QString());  // an empty text finds nothing
    QCOMPARE(f.database->currentIndex, 6);
    // A text without a hit leaves the current row alone and shows no message, just as the empty
    // text does.
    search.setText(QStringLiteral("нет такого"));
    QCOMPARE(f.database->currentIndex, 6);
    QVERIFY(f.messages.shown.isEmpty());
}

// Phone number, SIM identifier and PUK are searched although the list has no column for them.
void TForm1Test::searchComparesSimFieldsAsTyped_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("foundSlot");  // -1: stays where it was
    QTest::newRow("phone number") << "89005556677" << 4;
    QTest::newRow("sim id as typed") << "IdAbC" << 4;
    // The stored text is IdAbC. SIM fields are compared with their case, while the last row finds
    // a list text written in other capitals.
    QTest::newRow("sim id other case") << "idabc" << -1;
    QTest::newRow("puk of sim 2") << "PuK2" << 4;
    QTest::newRow("list text any case") << "ОБЪЕКТ" << 4;
}

void TForm1Test::searchComparesSimFieldsAsTyped()
{
    QFETCH(QString, text);
    QFETCH(int, foundSlot);
    Card card = usedCard(5, "c5", "объект");
    setFieldText(card.simPhone1, QStringLiteral("89005556677"));
    setFieldText(card.simId2, QStringLiteral("IdAbC"));
    setFieldText(card.simPuk2, QStringLiteral("PuK2"));
    MainWindowFixture f({{4, card}});
    f.control<QLineEdit>("SearchEdit").setText(text);
    // The window starts on the unused slot 0, so staying there means no hit, and a hit moves to
    // slot 4.
    QCOMPARE(f.database->currentIndex, foundSlot == -1 ? 0 : foundSlot);
}

void TForm1Test::searchNeverStopsOnTheCurrentRow()
{
    MainWindowFixture f({{0, usedCard(1, "one", "единственный")}, {3, usedCard(4, "four", "x")}});
    auto& search = f.control<QLineEdit>("SearchEdit");
    search.setText(QStringLiteral("единств"));
    QCOMPARE(f.database->currentIndex, 0);
    f.selectRow(4);
    f.selectRow(1);
    // Just one card matches and it is the current one. The search runs once round the list without
    // finding another, so neither the slot nor the position changes, and it must still come to an
    // end.
    QTest::keyClick(&search, Qt::Key_Return);
    QCOMPARE(f.database->currentIndex, 0);
    QCOMPARE(f.window->searchPosition(), 1);
    // Leaving the box empty puts the placeholder back, which is searched like any text.
    search.setText(QString());
    f.window->SearchEditExit();
    QCOMPARE(search.text(), QStringLiteral("(Поиск...)"));
}

void TForm1Test::deleteEmptiesTheSlot()
{
    Card card = fullCard();
    card.progId = 0x4242;
    MainWindowFixture f({{0, card}});
    // The fixture wrote this file for the prepared card. With it gone, a file that exists later
    // must have been written by the delete.
    f.removeDatabaseFile();
    f.window->BitBtn1Click();
    // One scripted No. Once it is used up the service answers Yes, which is why the second click
    // deletes the card.
    f.messages.answers = {MessageAnswer::No};
    f.window->BitBtn3Click();
    QVERIFY(isCardUsed(f.database->cards[0]));
    QVERIFY(f.window->editMode());
    QVERIFY(!f.databaseFileExists());
    f.window->BitBtn3Click();  // answered Yes
    QCOMPARE(f.messages.shown.last().text, QStringLiteral("Вы точно хотите удалить запись безвозвратно?"));
    QCOMPARE(f.messages.shown.last().title, kMainTitle);
    // Compares the raw bytes, so leftovers in fields that no control shows would be found too.
    const auto bytes = cardBytes(f.database->cards[0]);
    QVERIFY(std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; }));
    // Starts at column 1, because column 0 keeps the row number for an empty slot as well.
    for (int column = 1; column <= 5; ++column)
        QCOMPARE(f.cell(1, column), QString());
    QCOMPARE(f.text("ProgID1"), QStringLiteral("0000"));
    QVERIFY(f.text("CodeUoo").isEmpty());
    QVERIFY(!f.window->editMode());
    QVERIFY(f.databaseFileExists());
    // Deleting writes the file and leaves no change pending, whereas a save keeps the flag set.
    QVERIFY(!f.window->databaseChanged());
}

void TForm1Test::cancellingEditAsksFirst()
{
    MainWindowFixture f({{0, fullCard()}});
    f.window->BitBtn1Click();
    f.apply({"Edit1=изменено"});
    f.messages.answers = {MessageAnswer::No};
    // The same button turns edit mode on and off. Pressed while editing, it asks first, and No
    // must keep both the mode and the typed text.
    f.window->BitBtn1Click();
    QCOMPARE(f.messages.lastText(), QStringLiteral("Все изменения будут утеряны. Отменить редактирование?"));
    QVERIFY(f.window->editMode());
    QCOMPARE(f.text("Edit1"), QStringLiteral("изменено"));
    QCOMPARE(f.control<QPushButton>("BitBtn1").text(), QStringLiteral("Отменить редактирование"));
    f.window->BitBtn1Click();  // Yes
    QVERIFY(!f.window->editMode());
    // Cancelling shows the stored card again, so the typed text is replaced by the one in the
    // database.
    QCOMPARE(f.text("Edit1"), QStringLiteral("Склад"));
}

void TForm1Test::closingInEditModeAsks()
{
    MainWindowFixture f;
    f.window->show();
    f.window->BitBtn1Click();
    f.messages.answers = {MessageAnswer::No};
    // close() returns false when the window refuses to close, which is what the answer No must
    // bring about.
    QVERIFY(!f.window->close());
    QCOMPARE(f.messages.lastText(), QStringLiteral("Включен режим редактирования. Хотите выйти из программы без сохранения текущей записи?"));
    QVERIFY(f.window->isVisible());
    QVERIFY(f.window->editMode());
    // The single No is used up, so this time the answer is Yes. Nothing was saved, so the slot
    // stays unused and no file appears.
    QVERIFY(f.window->close());  // Yes: closes without storing
    QVERIFY(!isCardUsed(f.database->cards[0]));
    QVERIFY(!f.databaseFileExists());
}

void TForm1Test::closeWritesTheFileOnlyAfterASave()
{
    {
        MainWindowFixture f({{0, fullCard()}});
        // Removed before closing, because the fixture has already written it. Showing a card is no
        // change, so closing must not bring the file back.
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
    // The save has written the file once. With it removed, the full-size file found after closing
    // must come from the close itself.
    f.removeDatabaseFile();
    QVERIFY(f.window->close());
    QCOMPARE(QFileInfo(f.databasePath()).size(), kDatabaseFileSize);
}

void TForm1Test::editModeEnabling()
{
    MainWindowFixture f;
    const QStringList viewing{"ProgBtn", "SpeedButton1", "SetsGrid", "SearchEdit", "SpeedButton3", "ctrlWinBtn"};
    const QStringList editing{"GroupBox1", "BitBtn2", "BitBtn3", "MainGSM_Sheet", "Add_GSM_Sheet",
                              "SMS_Sheet", "UpdateSheet", "Res_Pcn_Sheet", "Out1Page", "BuzzerPage"};
    // Goes through viewing, editing and viewing again, so that it also covers whether leaving edit
    // mode puts every control back.
    for (const bool on : {false, true, false}) {
        // The button toggles, so it is pressed only when the mode differs from the wanted one. The
        // question asked on the way out gets the default answer Yes.
        if (on != f.window->editMode())
            f.window->BitBtn1Click();
        for (const QString& name : viewing)
            QVERIFY2(f.window->findChild<QWidget*>(name)->isEnabled() == !on, qPrintable(name));
        for (const QString& name : editing)
            QVERIFY2(f.window->findChild<QWidget*>(name)->isEnabled() == on, qPrintable(name));
    }
    // No transfer is running, so the progress bar is hidden, the two device buttons carry their
    // idle captions and the timer stands still.
    QVERIFY(!f.control<QWidget>("Progress").isVisibleTo(f.window.get()));
    QCOMPARE(f.control<QPushButton>("ProgBtn").text(), QStringLiteral("Программировать"));
    QCOMPARE(f.control<QPushButton>("SpeedButton1").text(), QStringLiteral("Считать"));
    QVERIFY(!f.window->progressTimer().isActive());
    QCOMPARE(f.window->progressTimer().interval(), 100);
}

void TForm1Test::keysButtonOpensTheKeyWindow()
{
    Card card = usedCard(32000, "P", "p");
    card.firmwareVersion = 1;
    card.optionFlags = OptionFlag::PartitionSupport;
    MainWindowFixture f({{0, card}, {1, usedCard(2, "Q", "q")}});
    int opened = 0;
    // Replaces the opening of the key window with a counter, so the click can be checked without a
    // second window.
    f.window->setKeysWindowOpener([&] { ++opened; });
    auto& keys = f.control<QPushButton>("keysWinBtn");
    QVERIFY(keys.isEnabled());
    keys.click();
    QCOMPARE(opened, 1);
    f.window->BitBtn1Click();
    // The keys can be reached in viewing mode only: the button is off while the card is being
    // edited, even though the card has partition support.
    QVERIFY(!keys.isEnabled());
    f.window->BitBtn1Click();
    QVERIFY(keys.isEnabled());
    f.selectRow(2);  // a card without partition support
    QVERIFY(!keys.isEnabled());
}

// Builds the window by hand, because the fixture has no way to start from a damaged file.
void TForm1Test::unreadableDatabaseIsReported()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ProgInfo_20.K5T"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // 500 bytes are far too few for a file of 9000 slots, so it cannot be read as a database.
        // The block closes the file before the database opens it.
        file.write(QByteArray(500, 'x'));
    }
    CardDatabase database(path);
    ScriptedMessageService messages;
    VirtualClock clock;
    // Declared last and therefore destroyed first, while the database, messages and clock handed
    // to it still exist.
    TForm1 window(database, messages, clock);
    // Building the window must not show a box. The problem is reported only when
    // reportUnreadableDatabase() is called.
    QVERIFY(messages.shown.isEmpty());
    window.reportUnreadableDatabase();
    QCOMPARE(messages.shown.size(), 1);
    QVERIFY(messages.lastText().contains(QFileInfo(path).fileName()));
    QCOMPARE(messages.lastText(), unreadableFileMessage(*database.unreadableFile()));
}

void TForm1Test::damagedVersionLeavesTheListAlone()
{
    Card damaged = usedCard(9, "D", "d");
    // The version list has items for 0 to 2, so 7 matches none of them.
    damaged.firmwareVersion = 7;
    Card older = usedCard(8, "O", "o");
    older.firmwareVersion = 0;
    MainWindowFixture f({{0, older}, {1, damaged}});
    // Version 0 differs from the 2 that an empty slot shows, so a list left alone can be told from
    // one reset to the default.
    QCOMPARE(f.control<QComboBox>("VersionCombo").currentIndex(), 0);
    f.selectRow(2);
    QCOMPARE(f.text("CodeUoo"), QStringLiteral("9"));
    // The other fields of the damaged card are loaded, but the version list keeps the item of the
    // card shown before.
    QCOMPARE(f.control<QComboBox>("VersionCombo").currentIndex(), 0);
}

// Creates the application object that the widgets need and runs the slots. The .moc file is
// included after it because a class with Q_OBJECT defined in a .cpp file needs its generated code
// in the same unit.
QTEST_MAIN(TForm1Test)
#include "TForm1Test.moc"
