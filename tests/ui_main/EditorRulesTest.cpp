/*
 * Drives the main window through its fixture and checks which controls the editor shows, enables,
 * resets and explains. A test builds a fixture, calls BitBtn1Click() where it needs a new card
 * open, makes choices with apply() and reads the controls back by name. Choices are made in the
 * order given, and apply() announces a list choice as the user's, so the rules react to it; a
 * plain setCurrentIndex() on a list does not count as one. Tests that ask isVisible() show the
 * window first, and the others use checks that work without that.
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
#include <QPushButton>
#include <QSet>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace k5t;
using namespace k5t::test;

class EditorRulesTest : public QObject {
    Q_OBJECT
private slots:
    void hiddenControlsStayHidden();
    void listsSetByCodeRunNoRule();
    void loopRules_data();
    void loopRules();
    void versionDecidesPartitionsAndReserveSheet();
    void storedPartitionCardKeepsItsPartitions();
    void smsAndReserveEnabling();
    void updateDefaultsFillAllThree();
    void profileDescriptionFollowsPageAndChoice();
    void everyProfileIsExplained_data();
    void everyProfileIsExplained();
};

void EditorRulesTest::hiddenControlsStayHidden()
{
    MainWindowFixture f({{0, usedCard(1, "A", "a")}});
    // isVisible() is false for every control of a window that is not shown, so without this the
    // checks below would pass and prove nothing.
    f.window->show();
    f.window->BitBtn1Click();
    // Choosing a version shows and hides controls, so the check is repeated after each choice:
    // none of the three may bring these back.
    for (int version : {0, 1, 2}) {
        f.apply({QStringLiteral("VersionCombo=%1").arg(version)});
        for (const char* name : {"UseSim1", "UseSim2", "Cord3", "Cord8", "EthGroup", "Progress"})
            QVERIFY2(!f.control<QWidget>(name).isVisible(), name);
        auto& network = f.control<QTabWidget>("PageControl1");
        auto& balance = f.control<QWidget>("Bal_Sheet");
        // A page that is not in front is invisible anyway, so the tab itself is asked, at the
        // index where the page widget is found.
        QVERIFY(!network.isTabVisible(network.indexOf(&balance)));
        QVERIFY(!f.control<QTabWidget>("PageControl2").isTabVisible(2));
    }
    // QLineEdit also cuts text set from code to this length: a code of ten digits would keep its
    // first nine.
    QCOMPARE(f.control<QLineEdit>("CodeUoo").maxLength(), 9);
    QCOMPARE(f.control<QLineEdit>("NCardEdit").maxLength(), 10);
    QCOMPARE(f.control<QLineEdit>("ipUpdateEdit").maxLength(), 18);
    QCOMPARE(f.control<QLineEdit>("Edit1").maxLength(), 99);
    // The loop tests below choose items by number, so this also ties item 5 to the pass-through
    // loop they mean.
    QCOMPARE(f.control<QComboBox>("Cord2").itemText(5), QStringLiteral("Проходной охранный шлейф"));
    QCOMPARE(
        f.control<QCheckBox>("partSupportCheck").toolTip(),
        QStringLiteral("Внимание! При включенной поддержке разделов УО работает по протоколу КО. "
                       "При этом код УО должен быть в диапазоне 32000-64000, и быть кратным 32."));
}

void EditorRulesTest::listsSetByCodeRunNoRule()
{
    MainWindowFixture f;
    f.window->BitBtn1Click();
    // The entry loop has to come first: while the first loop is of another type, choosing 5 would
    // switch the second loop off.
    f.apply({"Cord1=4", "Cord2=5"});
    f.control<QComboBox>("Cord1").setCurrentIndex(1);  // a rule or the binding, not the user
    // Had the loop rule run, changing the first loop from 4 to 1 would have turned this 5 into 0.
    QCOMPARE(f.control<QComboBox>("Cord2").currentIndex(), 5);
    f.control<QComboBox>("VersionCombo").setCurrentIndex(1);
    // The window is not shown in this test, so isVisible() would be false in any case.
    // isVisibleTo() tells whether the control would appear along with its window.
    QVERIFY(!f.control<QWidget>("partSupportCheck").isVisibleTo(f.window.get()));
}

void EditorRulesTest::loopRules_data()
{
    QTest::addColumn<QStringList>("choices");
    QTest::addColumn<QList<int>>("expected");  // Cord1, Cord1Part, Cord2, Cord2Part, delay enabled
    // The partition lists are enabled only while support is ticked, and the tick box appears with
    // version 1, so the rows about partitions begin with these two choices. The other rows expect
    // 0 for both partitions.
    const QStringList partitions{"VersionCombo=1", "partSupportCheck=1"};
    // The partition is set to 1 before the loop becomes an entry loop, so the expected 0 shows
    // that choosing the type resets it.
    QTest::newRow("entry loop enables the delay, partition 0")
        << partitions + QStringList{"Cord1Part=1", "Cord1=4"} << QList<int>{4, 0, 0, 0, 1};
    // The last choice takes away the entry loop that item 5 depends on: the second loop drops to 0
    // and the delay is disabled.
    QTest::newRow("other loop turns a pass-through into off")
        << QStringList{"Cord1=4", "Cord2=5", "Cord1=1"} << QList<int>{1, 0, 0, 0, 0};
    QTest::newRow("separator falls back too")
        << QStringList{"Cord1=4", "Cord2=4", "Cord1=2"} << QList<int>{2, 0, 0, 0, 0};
    QTest::newRow("separator stays behind an entry loop")
        << QStringList{"Cord1=4", "Cord2=4"} << QList<int>{4, 0, 4, 0, 1};
    QTest::newRow("pass-through partition snaps back")
        << partitions + QStringList{"Cord1=4", "Cord2=5", "Cord2Part=1"}
        << QList<int>{4, 0, 5, 0, 1};
    // Differs from the row above only in the second loop's type: with 1 instead of 5, the chosen
    // partition 1 stands.
    QTest::newRow("guard loop keeps partition 1")
        << partitions + QStringList{"Cord1=4", "Cord2=1", "Cord2Part=1"}
        << QList<int>{4, 0, 1, 1, 1};
    QTest::newRow("entry loop partition snaps back")
        << partitions + QStringList{"Cord1=4", "Cord1Part=1"} << QList<int>{4, 0, 0, 0, 1};
    // Both partitions stand at 1 when support is unticked. They go to 0, while both loop types
    // stay 1.
    QTest::newRow("unticking partitions sets both to 0")
        << partitions
               + QStringList{"Cord1=1", "Cord1Part=1", "Cord2=1", "Cord2Part=1",
                             "partSupportCheck=0"}
        << QList<int>{1, 0, 1, 0, 0};
}

void EditorRulesTest::loopRules()
{
    QFETCH(QStringList, choices);
    QFETCH(QList<int>, expected);
    MainWindowFixture f;
    f.window->BitBtn1Click();
    f.apply(choices);
    // The delay field's enabled state goes in as 1 or 0, so that one comparison covers all five
    // results.
    const QList<int> actual{f.control<QComboBox>("Cord1").currentIndex(),
                            f.control<QComboBox>("Cord1Part").currentIndex(),
                            f.control<QComboBox>("Cord2").currentIndex(),
                            f.control<QComboBox>("Cord2Part").currentIndex(),
                            f.control<QLineEdit>("timePassEdit").isEnabled() ? 1 : 0};
    QCOMPARE(actual, expected);
    const bool partitions = f.control<QCheckBox>("partSupportCheck").isChecked();
    // Compared with the box as it stands after the last choice, so the rows without support test
    // the disabled case too.
    QCOMPARE(f.control<QComboBox>("Cord1Part").isEnabled(), partitions);
}

void EditorRulesTest::versionDecidesPartitionsAndReserveSheet()
{
    MainWindowFixture f;
    f.window->show();
    f.window->BitBtn1Click();
    auto& pages = f.control<QTabWidget>("PageControl1");
    const int reserveTab = pages.indexOf(&f.control<QWidget>("Res_Pcn_Sheet"));
    // A new card starts with the reserve sheet shown and the partition controls hidden, the same
    // state that version 2 gives further down.
    QVERIFY(pages.isTabVisible(reserveTab));
    QVERIFY(!f.control<QWidget>("partSupportCheck").isVisible());
    // resPcnCheck is ticked after version 1 has been chosen, so the tick is set while its sheet is
    // hidden; apply() writes to the control directly and does not need it on screen.
    f.apply({"VersionCombo=1", "partSupportCheck=1", "resPcnCheck=1"});
    for (const char* name : {"partSupportCheck", "Cord1Part", "Cord2Part", "Label63", "keysWinBtn"})
        QVERIFY2(f.control<QWidget>(name).isVisible(), name);
    QVERIFY(!pages.isTabVisible(reserveTab));
    f.apply({"VersionCombo=2"});
    // Leaving version 1 unticks support as well as hiding its controls, so no partition setting
    // stays on out of sight.
    QVERIFY(!f.control<QCheckBox>("partSupportCheck").isChecked());
    QVERIFY(!f.control<QWidget>("Cord1Part").isVisible());
    QVERIFY(!f.control<QWidget>("keysWinBtn").isVisible());
    QVERIFY(pages.isTabVisible(reserveTab));
    f.apply({"VersionCombo=1"});
    QVERIFY(f.control<QWidget>("partSupportCheck").isVisible());
    // Coming back to version 1 shows the box again but does not bring back the tick it had before.
    QVERIFY(!f.control<QCheckBox>("partSupportCheck").isChecked());
    // The hidden reserve sheet keeps its settings, and its check still applies on save.
    QVERIFY(f.control<QCheckBox>("resPcnCheck").isChecked());
    // Fills the main connection fields and leaves the reserve ones alone, so that the message on
    // saving comes from the reserve check ticked earlier.
    f.apply({"NCardEdit=N", "CodeUoo=1", "Pin1Edit=1234", "Pin2Edit=1234", "Ip1GsmEdit=a",
             "Ip2GsmEdit=b", "Port1GsmEdit=5000", "Port2GsmEdit=5000", "APN1Edit=a", "APN2Edit=b"});
    f.window->BitBtn2Click();
    QCOMPARE(f.messages.lastText(),
             QStringLiteral("Для работы дублирования на ПЦН необходимо заполнить все поля"));
}

void EditorRulesTest::storedPartitionCardKeepsItsPartitions()
{
    // Code 32032 is 32 times 1001 and lies between 32000 and 64000, as the tool tip of the
    // partition check asks.
    Card card = usedCard(32032, "P", "p");
    card.firmwareVersion = 1;
    card.optionFlags = OptionFlag::PartitionSupport;
    // Two guard loops, because an entry or pass-through loop would force partition 0; both
    // partitions are 1, because a reset to 0 must be noticeable.
    card.loopType = {1, 1};
    card.loopPartition = {1, 1};
    MainWindowFixture f({{0, card}});
    f.window->show();
    QVERIFY(f.control<QCheckBox>("partSupportCheck").isChecked());
    // Qt sets WA_ForceDisabled when a widget is disabled itself, not when it is greyed through its
    // parent, so this check holds whatever state the area around the list is in.
    QVERIFY(!f.control<QComboBox>("Cord1Part").testAttribute(Qt::WA_ForceDisabled));
    QCOMPARE(f.control<QComboBox>("Cord2Part").currentIndex(), 1);
    QVERIFY(f.control<QPushButton>("keysWinBtn").isVisible());
    // BitBtn1Click() has not been called here, so the button is enabled for a card that is merely
    // displayed.
    QVERIFY(f.control<QPushButton>("keysWinBtn").isEnabled());
}

void EditorRulesTest::smsAndReserveEnabling()
{
    MainWindowFixture f;
    f.window->BitBtn1Click();
    const auto enabled = [&](const char* name) { return f.control<QWidget>(name).isEnabled(); };
    f.apply({"sendSMS1Check=0", "sendSMS2Check=0"});
    // With both sending checks off, the number fields and the four event checks are disabled; the
    // object name below does not depend on them.
    for (const char* name : {"smsNumber1Edit", "smsNumber2Edit", "smsGuardModeCheck",
                             "smsAlarmCheck", "smsFireCheck", "smsKtcCheck"})
        QVERIFY2(!enabled(name), name);
    QVERIFY(enabled("smsObjNameEdit"));
    f.apply({"sendSMS2Check=1"});
    // One number is enough to enable the shared event checks, but the field of the number left off
    // stays disabled.
    QVERIFY(!enabled("smsNumber1Edit"));
    for (const char* name :
         {"smsNumber2Edit", "smsGuardModeCheck", "smsAlarmCheck", "smsFireCheck", "smsKtcCheck"})
        QVERIFY2(enabled(name), name);
    // Unticking disables the reserve fields but must not empty them, so a text is put in first and
    // read back afterwards.
    f.apply({"Ip1ResEdit=kept", "resPcnCheck=0"});
    QVERIFY(!enabled("Ip1ResEdit"));
    QVERIFY(!enabled("resKtcAlarmsCheck"));
    QCOMPARE(f.text("Ip1ResEdit"), QStringLiteral("kept"));
    f.apply({"resPcnCheck=1"});
    QVERIFY(enabled("Port2ResEdit"));
    // Both SIM channels are always in use.
    QVERIFY(!f.control<QWidget>("UseSim1").isVisibleTo(f.window.get()));
    QVERIFY(enabled("PassGsm2Edit"));
}

void EditorRulesTest::updateDefaultsFillAllThree()
{
    MainWindowFixture f;
    f.window->BitBtn1Click();
    // Each field gets something other than its default, the address being emptied, so that all
    // three defaults can be seen to arrive.
    f.apply({"allowUpdateCheck=0", "ipUpdateEdit=", "portUpdateEdit=1", "portParamsEdit=2"});
    QVERIFY(!f.control<QWidget>("ipUpdateEdit").isEnabled());
    // Forbidding updates disables the update address but not this port.
    QVERIFY(f.control<QWidget>("portParamsEdit").isEnabled());
    // click() does nothing on a disabled button, so this also shows that the defaults can be asked
    // for while updates are not allowed, and that they reach the disabled fields as well.
    f.control<QPushButton>("defaultUpdSettings").click();
    QCOMPARE(f.text("ipUpdateEdit"), QString::fromLatin1(kDefaultUpdateServerHost));
    QCOMPARE(f.text("portUpdateEdit"), QStringLiteral("25001"));
    QCOMPARE(f.text("portParamsEdit"), QStringLiteral("25002"));
    f.apply({"allowUpdateCheck=1"});
    QVERIFY(f.control<QWidget>("portUpdateEdit").isEnabled());
}

void EditorRulesTest::profileDescriptionFollowsPageAndChoice()
{
    MainWindowFixture f;
    f.window->BitBtn1Click();
    auto& description = f.control<QLabel>("Label40");
    f.apply({"RelayComboBox1=8"});
    QCOMPARE(description.text(), outputProfileText(8));
    // Set without announcing a choice, so the text checked next has to come from the page change,
    // which picks up the buzzer list's current item 1.
    f.control<QComboBox>("RelayComboBox2").setCurrentIndex(1);
    f.control<QTabWidget>("PageControl2").setCurrentIndex(1);
    QCOMPARE(description.text(), buzzerProfileText(1));
    f.apply({"RelayComboBox2=2"});
    // Written out in full, so that item 2 is checked against the wording itself and not against
    // buzzerProfileText().
    QCOMPARE(description.text(),
             QStringLiteral(
                 "Кратковременно включается раз в секунду, пока идет отсчет задержки на вход или "
                 "выход. Выключается по истечении времени работы таймера, или снятии с охраны"));
    f.control<QTabWidget>("PageControl2").setCurrentIndex(0);
    // Going back shows item 8 again: each list keeps its own choice, and the page in front decides
    // which one is described.
    QCOMPARE(description.text(), outputProfileText(8));
    QVERIFY(!f.control<QTabWidget>("PageControl2").isTabVisible(2));
}

void EditorRulesTest::everyProfileIsExplained_data()
{
    QTest::addColumn<QString>("combo");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("description");
    // Items 0 to 9 of the output list and 0 to 2 of the buzzer list have a row each. The texts are
    // written out rather than taken from outputProfileText() or buzzerProfileText(), so a changed
    // word or two swapped entries in those tables fail here.
    QTest::newRow("Out1: Выключен") << "RelayComboBox1" << 0 << 0
                                    << QStringLiteral("Выход всегда находится в режиме «Выключен»");
    QTest::newRow("Out1: Тревога (Свет)")
        << "RelayComboBox1" << 0 << 1
        << QStringLiteral(
               "Когда все разделы без охраны выход находится в режиме "
               "«Выключен». Выход находится в режиме «Включен», когда любой "
               "раздел на охране и нет состояния тревоги. В состоянии "
               "«Тревога» в любом разделе, выход находится в режиме «Долгое "
               "мигание».");
    QTest::newRow("Out1: Тревога (Звук)")
        << "RelayComboBox1" << 0 << 2
        << QStringLiteral(
               "Выход находится в режиме «Выключен», если разделы сняты с "
               "охраны или находятся на охране без тревоги. Выход находится в "
               "режиме «Включен» на 4 минуты, если была «Тревога» в любом "
               "разделе. В состоянии «Тревога» выключение выхода до истечения "
               "таймера 4-х минут производится снятием раздела с охраны с ПЦН.");
    QTest::newRow("Out1: Пожар (Свет)")
        << "RelayComboBox1" << 0 << 3
        << QStringLiteral(
               "При отсутствии состояния «Пожар» выход находится в режиме "
               "«Короткое мигание». В состоянии «Пожар» в любом разделе, "
               "выход находится в режиме «Долгое мигание».");
    QTest::newRow("Out1: Пожар (Звук)")
        << "RelayComboBox1" << 0 << 4
        << QStringLiteral(
               "При отсутствии состояния «Пожар» выход находится в режиме "
               "«Выключен». В состоянии «Пожар» в любом разделе выход "
               "находится в режиме «Включен» на 4 минуты.");
    QTest::newRow("Out1: Тревога + Пожар (Свет)")
        << "RelayComboBox1" << 0 << 5
        << QStringLiteral(
               "Когда все разделы без охраны и нет состояния «Пожар», выход "
               "находится в режиме «Короткое мигание». Если на охране хотя бы "
               "1 раздел, при отсутствии тревоги и пожара выход находится в "
               "режиме «Включен». В состояниях «Тревога» или «Пожар» в любом "
               "разделе, выход находится в режиме «Долгое мигание».");
    QTest::newRow("Out1: Тревога + Пожар (Звук)")
        << "RelayComboBox1" << 0 << 6
        << QStringLiteral(
               "При отсутствии состояния «Пожар» или когда разделы не под "
               "охраной, или когда разделы на охране без тревоги выход "
               "находится в режиме «Выключен». При переходе любого раздела в "
               "состояние «Пожар» или «Тревога» выход находится в режиме "
               "«Включен» на 4 минуты.");
    QTest::newRow("Out1: Изменение состояния охраны")
        << "RelayComboBox1" << 0 << 7
        << QStringLiteral(
               "Если любой раздел под охраной - выход включен, все разделы "
               "без охраны - выключен");
    QTest::newRow("Out1: КТС свет")
        << "RelayComboBox1" << 0 << 8
        << QStringLiteral(
               "При отсутствии состояния «Вызов КТС» во всех разделах, выход "
               "находится в режиме «Выключен». Если любой раздел в состоянии "
               "«Вызов КТС», выход находится в режиме «Долгое мигание».");
    QTest::newRow("Out1: КТС звук")
        << "RelayComboBox1" << 0 << 9
        << QStringLiteral(
               "При отсутствии состояния «Вызов КТС» во всех разделах выход "
               "находится в режиме «Выключен». При вызове тревожной кнопкой в "
               "любом разделе выход включается на 4 минуты. Выключение выхода "
               "до истечения таймера 4-х минут возможно при получении от ПЦН "
               "команды Выключение идикации КТС.");
    // The buzzer rows change the page along with the list, because the label explains the profile
    // of the page in front.
    QTest::newRow("Зуммер: Выключен")
        << "RelayComboBox2" << 1 << 0 << QStringLiteral("Зуммер всегда выключен");
    QTest::newRow("Зуммер: Вход/Выход (моно)")
        << "RelayComboBox2" << 1 << 1
        << QStringLiteral(
               "Включен, пока идет отсчет задержки на вход или выход. "
               "Выключается по истечении времени работы таймера, или снятии с "
               "охраны");
    QTest::newRow("Зуммер: Вход/Выход (пульс)")
        << "RelayComboBox2" << 1 << 2
        << QStringLiteral(
               "Кратковременно включается раз в секунду, пока идет отсчет "
               "задержки на вход или выход. Выключается по истечении времени "
               "работы таймера, или снятии с охраны");
}

// Each profile the user picks is explained under the pages in the device maker's own words.
void EditorRulesTest::everyProfileIsExplained()
{
    QFETCH(QString, combo);
    QFETCH(int, page);
    QFETCH(int, item);
    QFETCH(QString, description);
    MainWindowFixture f;
    f.window->BitBtn1Click();
    // The page is opened before the choice is made, so that the label is already following the
    // right list.
    f.control<QTabWidget>("PageControl2").setCurrentIndex(page);
    // The row for item 8 becomes RelayComboBox1=8. apply() announces the choice even if the item
    // is already current, so the rows for item 0 count as choices too.
    f.apply({QStringLiteral("%1=%2").arg(combo).arg(item)});
    QCOMPARE(f.control<QLabel>("Label40").text(), description);
}

QTEST_MAIN(EditorRulesTest)
#include "EditorRulesTest.moc"
