/*
 * Drives the real main window through a fixture to check how a card travels between the database
 * and the editor's controls. The tests seed slots with cards, switch to editing with BitBtn1Click,
 * change controls by name and store with BitBtn2Click or storeCard, then compare the stored card
 * or the controls with what was expected. Controls on sheets that have not been opened get tests
 * of their own, because opening a sheet late, or not at all, must not alter what is shown or
 * stored. The byte-level tests lean on two complementary card patterns, and the closing tests
 * check that the control list, the field table and those patterns agree. Slots count from 0, while
 * the fixture's rows count from 1, so row 2 is slot 1.
 */
#include "MainWindowFixture.h"

#include "common/BoundCardPatterns.h"

#include "data/CardFields.h"
#include "data/CardOptions.h"
#include "data/DayDate.h"
#include "data/Text1251.h"
#include "ui/main/EditorSettings.h"
#include "ui/main/ProfileTexts.h"
#include "ui/main/TForm2.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QSet>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

// QVariant has to know Card before addColumn<Card> and QFETCH(Card, ...) can carry one. The macro
// has to stand at global scope, ahead of the first use.
Q_DECLARE_METATYPE(k5t::Card)

using namespace k5t;
using namespace k5t::test;

// Qt Test runs the private slots in declaration order and calls a slot ending in _data to fill the
// rows of its namesake. The class has no fields and each test builds its own fixture, so nothing
// carries over from one test to the next.
class CardBindingTest : public QObject {
    Q_OBJECT
private slots:
    void emptySlotShowsTheBareTemplate();
    void newCardInheritsFromTheLastStoredCard();
    void storeConversions_data();
    void storeConversions();
    void storeKeepsKeysAndProgrammingStamps();
    void storeWritesOnlyWhatTheInstallerChanged_data();
    void storeWritesOnlyWhatTheInstallerChanged();
    void damagedVersionLeavesTheListAlone();
    void everyFieldIsShownAndStoredBack_data();
    void everyFieldIsShownAndStoredBack();
    void tabsOpenedLaterShowWhatTheyWouldHaveShown_data();
    void tabsOpenedLaterShowWhatTheyWouldHaveShown();
    void newCardIsStoredTheSameWithSheetsUnopened();
    void everyListedControlIsOnItsWindows();
    void thePatternsTellEveryControlApart();
};

namespace {

// What the user sees of every control of the window: its value, whether it can be used, and
// whether a rule hid it; and which tabs show.
QMap<QString, QString> editorState(const QWidget& window)
{
    // Keyed by object name across all kinds of control: two controls with the same name, or with
    // none, would leave only the last one found.
    QMap<QString, QString> state;
    // Three flags ahead of the value. isEnabled() is also false when a parent is disabled, while
    // WA_ForceDisabled marks a control disabled itself, so the pair tells the two cases apart.
    // isHidden() rather than isVisible(), because a control on a tab that is not in front is
    // invisible without any rule having hidden it. An enabled, unhidden edit holding 1234 gives
    // "E--1234".
    const auto look = [](const QWidget& control) {
        return QStringLiteral("%1%2%3")
            .arg(control.isEnabled() ? QLatin1Char('E') : QLatin1Char('-'))
            .arg(control.testAttribute(Qt::WA_ForceDisabled) ? QLatin1Char('D') : QLatin1Char('-'))
            .arg(control.isHidden() ? QLatin1Char('H') : QLatin1Char('-'));
    };
    for (const QLineEdit* edit : window.findChildren<QLineEdit*>())
        state[edit->objectName()] = look(*edit) + edit->text();
    for (const QCheckBox* box : window.findChildren<QCheckBox*>())
        state[box->objectName()] = look(*box) + QString::number(box->isChecked());
    for (const QComboBox* list : window.findChildren<QComboBox*>())
        state[list->objectName()] = look(*list) + QString::number(list->currentIndex());
    for (const QLabel* label : window.findChildren<QLabel*>())
        state[label->objectName()] = look(*label) + label->text();
    // The window passed in must contain PageControl1. Its pages are recorded by index, so a rule
    // that hides a tab shows up as a changed "tab N" entry.
    const auto* network = window.findChild<QTabWidget*>(QStringLiteral("PageControl1"));
    for (int page = 0; page < network->count(); ++page)
        state[QStringLiteral("tab %1").arg(page)] = QString::number(network->isTabVisible(page));
    return state;
}

}  // namespace

void CardBindingTest::emptySlotShowsTheBareTemplate()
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
    // Unlike the blank fields above, the update server fields of an empty slot come up filled with
    // defaults.
    QCOMPARE(f.text("ipUpdateEdit"), QString::fromLatin1(kDefaultUpdateServerHost));
    QCOMPARE(f.text("portUpdateEdit"), QStringLiteral("25001"));
    QCOMPARE(f.text("portParamsEdit"), QStringLiteral("25002"));
    // The program ids are shown as four hexadecimal digits with leading zeros, so 0 reads "0000";
    // a card with 0xBEEF reads "BEEF".
    QCOMPARE(f.text("ProgID1"), QStringLiteral("0000"));
    QCOMPARE(f.text("ProgID2"), QStringLiteral("0000"));
    QVERIFY(!f.control<QPushButton>("keysWinBtn").isEnabled());
    QCOMPARE(f.control<QLabel>("Label40").text(), outputProfileText(0));
}

void CardBindingTest::newCardInheritsFromTheLastStoredCard()
{
    MainWindowFixture f({{0, fullCard()}});
    f.window->BitBtn1Click();
    f.window->BitBtn2Click();  // stores slot 0 and derives the template from it
    QVERIFY2(f.messages.shown.isEmpty(), qPrintable(f.messages.lastText()));
    // Row 2 is slot 1, which holds no card, so the controls now show the template just derived
    // from slot 0.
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
    // What belongs to one object only, such as its code, PIN and SMS number, has to come up empty,
    // or a new card would silently repeat the previous one's identity.
    for (const char* name :
         {"CodeUoo", "Pin1Edit", "smsNumber1Edit", "smsObjNameEdit", "Edit1", "NCardEdit"})
        QVERIFY2(f.text(name).isEmpty(), name);
    QVERIFY(!f.control<QCheckBox>("sendSMS1Check").isChecked());
    QVERIFY(!f.control<QCheckBox>("allowUpdateCheck").isChecked());  // option bits cleared
    QVERIFY(!f.control<QCheckBox>("resPcnCheck").isChecked());
    QCOMPARE(f.control<QComboBox>("VersionCombo").currentIndex(), 2);
}

void CardBindingTest::storeConversions_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("delay");
    QTest::addColumn<QString>("cardNumber");
    QTest::addColumn<uint>("storedCode");
    QTest::addColumn<int>("storedDelay");
    QTest::addColumn<QString>("storedCardNumber");
    // Ten characters are the longest card number tried here; together with the check of
    // cardNumber[10] this row shows that the text still ends in a zero byte.
    QTest::newRow("plain") << "31999"
                           << "120"
                           << "1234567890" << 31999u << 120 << "1234567890";
    // The delay "0" is stored as 0, so a real zero is kept apart from unreadable text, which falls
    // back to 60 in the next row.
    QTest::newRow("empty code reads 1") << ""
                                        << "0"
                                        << "A" << 1u << 0 << "A";
    // Text that is not wholly a number is not read up to its first letter: "12a" gives the
    // fallback 1, not 12.
    QTest::newRow("letters read 1 and 60") << "12a"
                                           << "abc"
                                           << "A" << 1u << 60 << "A";
    // The stored delay is one byte, so 300 wraps to 300 - 256 = 44.
    QTest::newRow("delay keeps its low byte") << "5"
                                              << "300"
                                              << "A" << 5u << 44 << "A";
}

void CardBindingTest::storeConversions()
{
    QFETCH(QString, code);
    QFETCH(QString, delay);
    QFETCH(QString, cardNumber);
    MainWindowFixture f;
    f.window->BitBtn1Click();
    f.apply({"CodeUoo=" + code, "timePassEdit=" + delay, "NCardEdit=" + cardNumber});
    f.window->storeCard(0);
    const Card& card = f.database->card(0);
    // QTEST looks the column up by the type of its first argument, so that type must match the
    // addColumn type: uint for the code, int for the delay. The braces make the conversion and
    // refuse to compile a narrowing one.
    QTEST(std::uint32_t{card.deviceCode}, "storedCode");
    QTEST(int{card.entryDelay}, "storedDelay");
    QTEST(fieldText(card.cardNumber), "storedCardNumber");
    QCOMPARE(card.cardNumber[10], '\0');
    // No version was chosen in this test; 2 is the list index an empty slot starts with.
    QCOMPARE(card.firmwareVersion, std::uint8_t{2});
}

void CardBindingTest::storeKeepsKeysAndProgrammingStamps()
{
    Card card = fullCard();
    card.keys[0] = KeyEntry{1, 1, {1, 2, 3, 4, 5, 6}, 45000.5};
    card.keys[5] = KeyEntry{1, 7, {9, 9, 9, 9, 9, 9}, 45001.5};
    card.programmedAt = 45100.25;
    card.progId = 0xBEEF;
    card.prevProgId = 0x1234;
    card.imageHeader[3] = 7;  // no control holds it: a store of the card keeps it
    MainWindowFixture f({{0, card}});
    // The second round starts from what the first one wrote, so a value that is lost only when a
    // stored card is loaded and stored again shows as well.
    for (int store = 0; store < 2; ++store) {
        f.window->BitBtn1Click();
        f.window->BitBtn2Click();
        QVERIFY2(f.messages.shown.isEmpty(), qPrintable(f.messages.lastText()));
    }
    const Card& stored = f.database->card(0);
    QCOMPARE(stored.keys[0].code, card.keys[0].code);
    QCOMPARE(stored.keys[5].subscriber, std::uint8_t{7});
    QCOMPARE(double{stored.keys[5].entered}, 45001.5);
    QCOMPARE(double{stored.programmedAt}, 45100.25);
    QCOMPARE(std::uint16_t{stored.progId}, std::uint16_t{0xBEEF});
    QCOMPARE(std::uint16_t{stored.prevProgId}, std::uint16_t{0x1234});
    QCOMPARE(stored.imageHeader[3], std::uint8_t{7});
    QVERIFY(!f.cell(1, 5).isEmpty());
    QCOMPARE(f.text("ProgID1"), QStringLiteral("BEEF"));
    // The template never carries keys.
    QCOMPARE(f.database->newCardTemplate.keys[0].state, std::uint8_t{0});
}

void CardBindingTest::storeWritesOnlyWhatTheInstallerChanged_data()
{
    QTest::addColumn<Card>("card");
    Card card = fullCard();
    QTest::newRow("nothing unusual") << card;
    card = fullCard();
    // The fields must stay empty in storage, even where the editor offers defaults in their place.
    setFieldText(card.updateServerAddress, QString());
    setFieldText(card.updateServerPort, QString());
    setFieldText(card.paramsServerPort, QString());
    QTest::newRow("update servers left empty") << card;
    card = fullCard();
    card.loopPartition = {2, 3};
    QTest::newRow("partitions without partition support") << card;
    card = fullCard();
    card.firmwareVersion = 0;
    card.optionFlags |= OptionFlag::PartitionSupport;
    card.loopPartition = {1, 1};
    QTest::newRow("partitions on a generation without them") << card;
    card = fullCard();
    // No list entry has these indexes, so a store that copied each combo box's current index back
    // would overwrite them.
    card.loopType = {9, 9};
    card.outputProfile = {30, 30};
    QTest::newRow("list items the lists do not have") << card;
    card = fullCard();
    // With no control to show them, these bytes survive only if the store starts from the existing
    // card instead of building a new one from the controls.
    card.imageHeader[3] = 7;
    card.legacySlotIndex = 5;
    card.reserved898[0] = 1;
    QTest::newRow("bytes no control holds") << card;
}

// Whatever the editor shows of a card it cannot show as stored, only the field the installer
// edited is written, besides the change date.
void CardBindingTest::storeWritesOnlyWhatTheInstallerChanged()
{
    QFETCH(Card, card);
    MainWindowFixture f({{0, card}});
    // Opening the tabs first brings their controls into play, so a store that wrote back
    // everything shown would be caught for those sheets too.
    f.openEveryTab();
    f.window->BitBtn1Click();
    f.apply({QStringLiteral("Edit1=Новое имя")});
    f.window->storeCard(0);
    const Card& stored = f.database->card(0);
    QStringList changed;
    // Compares the raw bytes of each table entry and collects names in table order, so the
    // expected list below depends on objectName coming before changedAt in cardFields().
    for (const CardField& field : cardFields())
        if (std::memcmp(cardBytes(card).data() + field.offset,
                        cardBytes(stored).data() + field.offset, field.width)
            != 0)
            changed << QString::fromLatin1(field.name);
    QCOMPARE(changed, (QStringList{QStringLiteral("objectName"), QStringLiteral("changedAt")}));
    // The loop above sees only the bytes that cardFields() lists, so everything from reserved898
    // to the end of the card is compared separately.
    QVERIFY(std::ranges::equal(cardBytes(stored).subspan(offsetof(Card, reserved898)),
                               cardBytes(card).subspan(offsetof(Card, reserved898))));
}

void CardBindingTest::damagedVersionLeavesTheListAlone()
{
    Card damaged = usedCard(9, "D", "d");
    // 7 matches no entry of the version list. The card in slot 0 has version 0, so the list stands
    // at a known index, different from the default 2, before the damaged card is shown.
    damaged.firmwareVersion = 7;
    Card older = usedCard(8, "O", "o");
    older.firmwareVersion = 0;
    MainWindowFixture f({{0, older}, {1, damaged}});
    QCOMPARE(f.control<QComboBox>("VersionCombo").currentIndex(), 0);
    f.selectRow(2);
    // Shows that the row really changed; otherwise the unchanged version index below would prove
    // nothing.
    QCOMPARE(f.text("CodeUoo"), QStringLiteral("9"));
    QCOMPARE(f.control<QComboBox>("VersionCombo").currentIndex(), 0);
}

void CardBindingTest::everyFieldIsShownAndStoredBack_data()
{
    QTest::addColumn<bool>("patternA");
    QTest::addColumn<bool>("sheetsOpened");
    // Both patterns run with and without opened sheets. As B complements A, a value that matches a
    // default by chance in one pattern cannot do so in the other.
    QTest::newRow("pattern A") << true << true;
    QTest::newRow("pattern B, the complement") << false << true;
    QTest::newRow("pattern A, sheets never opened") << true << false;
    QTest::newRow("pattern B, sheets never opened") << false << false;
}

// Shown and stored without an edit, a card comes back byte for byte but for the moment of the
// store, also from the sheets that were never opened; each control shows its own field, so two
// controls swapped both ways show too.
void CardBindingTest::everyFieldIsShownAndStoredBack()
{
    QFETCH(bool, patternA);
    QFETCH(bool, sheetsOpened);
    const Card card = boundCardPattern(patternA ? CardPattern::A : CardPattern::B);
    MainWindowFixture f({{0, card}});
    QCOMPARE(f.database->currentIndex, 0);
    if (sheetsOpened) {
        f.openEveryTab();
        verifyShown(*f.window, editorShownValues(card));
        // A failed check inside verifyShown returns only from that helper, so the test has to ask
        // for the result and stop by itself.
        if (QTest::currentTestFailed())
            return;
    }

    f.window->BitBtn1Click();
    f.window->storeCard(0);
    Card expected = card;
    // The store stamps the change date, the one permitted difference. The comparison relies on the
    // fixture's clock giving the same moment here as it gave during the store.
    expected.changedAt = daysFromDateTime(f.clock.now());
    const auto stored = cardBytes(f.database->card(0));
    const auto wanted = cardBytes(expected);
    QStringList differing;
    // Collects all differing offsets before failing, so one run shows the full extent of a
    // mismatch instead of its first byte.
    for (std::size_t offset = 0; offset < stored.size(); ++offset) {
        if (stored[offset] != wanted[offset])
            differing << QString::number(offset);
    }
    QVERIFY2(differing.isEmpty(), qPrintable(QStringLiteral("bytes differ at offsets ")
                                             + differing.join(QStringLiteral(", "))));
}

void CardBindingTest::tabsOpenedLaterShowWhatTheyWouldHaveShown_data()
{
    QTest::addColumn<Card>("before");
    QTest::addColumn<Card>("card");  // a card not used shows the template
    QTest::addColumn<bool>("editing");
    // The card shown first differs from the one shown next, so a control still holding the earlier
    // card's value stands out.
    const Card a = boundCardPattern(CardPattern::A);
    const Card b = boundCardPattern(CardPattern::B);
    QTest::newRow("pattern A after B") << b << a << false;
    QTest::newRow("pattern B after A, editing") << a << b << true;
    QTest::newRow("full card after A") << a << fullCard() << false;
    QTest::newRow("template after B: update defaults") << b << Card{} << false;
    QTest::newRow("template after full card, editing") << fullCard() << Card{} << true;
}

// Tabs opened after a card was shown show exactly what tabs opened before it show: their values,
// their rules' enabling, and nothing else of the window disturbed.
void CardBindingTest::tabsOpenedLaterShowWhatTheyWouldHaveShown()
{
    QFETCH(Card, before);
    QFETCH(Card, card);
    QFETCH(bool, editing);
    // The earlier card goes to slot 0 and the one under test to slot 1. An unused card is left
    // out, so row 2 then falls on an empty slot.
    std::vector<std::pair<int, Card>> cards{{0, before}};
    if (isCardUsed(card))
        cards.emplace_back(1, card);
    // The reference window: its tabs are opened before row 2 is selected, so their controls live
    // through the change of card and the switch to editing.
    MainWindowFixture madeFirst(cards);
    madeFirst.openEveryTab();
    madeFirst.selectRow(2);
    if (editing)
        madeFirst.window->BitBtn1Click();

    // The same steps with the tabs opened last, so their controls have to catch up with the
    // current card and the editing state at once.
    MainWindowFixture madeLater(cards);
    madeLater.selectRow(2);
    if (editing)
        madeLater.window->BitBtn1Click();
    madeLater.openEveryTab();

    const auto expected = editorState(*madeFirst.window);
    const auto shown = editorState(*madeLater.window);
    // Equal key lists come first: reading a name missing from the const map would give an empty
    // string, and a control found only in the second window would never be visited by the loop.
    QCOMPARE(shown.keys(), expected.keys());
    for (const QString& name : expected.keys())
        QVERIFY2(shown[name] == expected[name],
                 qPrintable(QStringLiteral("%1: \"%2\", expected \"%3\"")
                                .arg(name, shown[name], expected[name])));
}

// A new card saved with its sheets never opened holds what they would have shown: the template's
// values and the update server's defaults.
void CardBindingTest::newCardIsStoredTheSameWithSheetsUnopened()
{
    const std::vector<std::pair<int, Card>> cards{{0, fullCard()}};
    std::vector<Card> stored;
    // The order matters below: stored[0] comes from the window with opened sheets, stored[1] from
    // the one without.
    for (bool opened : {true, false}) {
        MainWindowFixture f(cards);
        f.window->BitBtn1Click();
        f.window->BitBtn2Click();  // the template now comes from the full card
        if (opened)
            f.openEveryTab();
        // Row 3 is slot 2, the slot read back after the save.
        f.startValidNewCard(3);
        f.window->BitBtn2Click();
        QVERIFY2(f.messages.shown.isEmpty(), qPrintable(f.messages.lastText()));
        stored.push_back(f.database->card(2));
    }
    const auto opened = cardBytes(stored[0]);
    const auto unopened = cardBytes(stored[1]);
    // The whole card is compared, change date included, so both fixtures' clocks have to give the
    // same moment.
    QVERIFY(std::equal(opened.begin(), opened.end(), unopened.begin()));
    // Two equally blank cards would also pass the comparison above; these values show that the
    // template's contents really arrived.
    QCOMPARE(fieldText(stored[1].updateServerAddress), QStringLiteral("upd.example"));
    QCOMPARE(fieldText(stored[1].reserveAddress1), QStringLiteral("192.168.0.1"));
}

// Each control of the list is on the editor under its name and of its kind, once; a control of
// the read-back view that has a listed name is of that kind too: the binding takes them by name.
// The view has the control of each part a device keeps, and no other.
void CardBindingTest::everyListedControlIsOnItsWindows()
{
    MainWindowFixture f;
    TForm2 readBackView;
// Expanded once for each entry of the control list: #name gives the object name and kind##Control
// the expected widget type. The typed search checks the kind, and the search over QWidget counts
// namesakes of any type. The read-back view is checked only where it has the name at all.
#define K5T_CHECK_CONTROL(name, kind)                                                       \
    QVERIFY2(f.window->findChild<kind##Control*>(QStringLiteral(#name)) != nullptr, #name); \
    QVERIFY2(f.window->findChildren<QWidget*>(QStringLiteral(#name)).size() == 1, #name);   \
    if (readBackView.findChild<QWidget*>(QStringLiteral(#name)) != nullptr)                 \
        QVERIFY2(readBackView.findChild<kind##Control*>(QStringLiteral(#name)) != nullptr, #name);
    K5T_CARD_CONTROLS(K5T_CHECK_CONTROL)
#undef K5T_CHECK_CONTROL
    std::set<CardControl> named;
    for (const CardField& field : cardFields()) {
        for (const FieldPart& part : field.parts) {
            if (part.control == CardControl::None)
                continue;
            const QString name = controlName(part.control);
            // insert() reports false for a control already in the set, which catches two field
            // parts bound to the same control.
            QVERIFY2(named.insert(part.control).second, qPrintable(name));
            // Checked in both directions: a control missing from the view fails, and so does one
            // that isOnReadBackView() says should not be there.
            QVERIFY2((readBackView.findChild<QWidget*>(name) != nullptr)
                         == isOnReadBackView(field, part),
                     qPrintable(name));
        }
    }
    // The list macro is expanded again with a counter as its body, giving the number of entries at
    // run time.
    int listed = 0;
#define K5T_COUNT_CONTROL(name, kind) ++listed;
    K5T_CARD_CONTROLS(K5T_COUNT_CONTROL)
#undef K5T_COUNT_CONTROL
    QCOMPARE(int(named.size()), listed);  // every listed control shows a part of the table
}

// Each control the editor shows a card in shows different values for the two patterns, so the
// patterns tell a control bound to the wrong part from the right one.
void CardBindingTest::thePatternsTellEveryControlApart()
{
    const auto a = editorShownValues(boundCardPattern(CardPattern::A));
    const auto b = editorShownValues(boundCardPattern(CardPattern::B));
    // The two lists are paired by position, so they must have the same length before the loop
    // indexes both.
    QCOMPARE(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i)
        QVERIFY2(a[i].value != b[i].value, qPrintable(a[i].control));
}

// Creates the QApplication that widgets need before any test runs. The moc file is included
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(CardBindingTest)
#include "CardBindingTest.moc"
