/*
 * Checks the editor's validation through the real main window: a valid new card is started, edits
 * written as "control=value" are applied on top, and the resulting answer is compared. The same
 * rules are reached by three ways: firstFailedCheck on the card taken from the screen, the save
 * button's BitBtn2Click, which shows a message box, and checkCardInEditor, which returns the
 * failure and moves the focus instead. Rows of the _data slots feed the test of the same name.
 * Rows of the list count from 1 and database slots from 0, so startValidNewCard(1) edits card(0).
 */
#include "MainWindowFixture.h"
#include "common/MainWindowAccess.h"

#include "data/CardCheckOfCard.h"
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

// Each test run builds its own MainWindowFixture, so no card, message or file carries over from
// one data row to the next.
class CardChecksTest : public QObject {
    Q_OBJECT
private slots:
    void failedCheckShowsItsMessage_data();
    void failedCheckShowsItsMessage();
    void codeOfAnotherCardIsTaken();
    void commissioningFocusesTheFailedField_data();
    void commissioningFocusesTheFailedField();
};

// Every row starts from a card that passes, so a row fails only for what its edits break. A row
// with an empty edits list proves that starting point.
void CardChecksTest::failedCheckShowsItsMessage_data()
{
    QTest::addColumn<QStringList>("edits");
    QTest::addColumn<QString>("message");  // empty: the card is saved

    // Failing field names follow this heading one per line, then comes the rule. For two bad PINs
    // the text is the heading, "PIN1\nPIN2\n" and portRule, whose own leading line breaks leave
    // the blank lines between.
    const QString wrongData = QStringLiteral("Ошибочные данные в полях:\n\n");
    const QString portRule = QStringLiteral(
        "\n\n*Номера портов должны быть от 5000 до 65535\n*PIN-коды должны быть 4х-значные");
    const QString codeRange =
        wrongData + QStringLiteral("Код УО\n\n\nКод УОО должен быть в диапазоне 0 - 31999");
    const QString partitionRange = wrongData
                                   + QStringLiteral(
                                       "Код УО\n\n\nКод УОО должен быть в диапазоне 32000 - 64000 "
                                       "и быть кратным 32 (Включена поддержка разделов)");
    const QString smsRule = QStringLiteral(
        "Неверные данные в полях:\n\nНомер 1 для отправки SMS\n\nВсе используемые номера телефонов "
        "должны содержать 11 цифр и начинаться с 8");
    const QString delay =
        QStringLiteral("Задержка входного шлейфа должна бьть в интервале 0-120 сек.");
    const QString update = QStringLiteral("Неверные значения IP или порта сервера обновлений.");
    const QString reserve =
        QStringLiteral("Для работы дублирования на ПЦН необходимо заполнить все поля");
    // Put in front of the code edit, so the version and the partition tick are already set when
    // the code is applied.
    const QStringList withPartitions{"VersionCombo=1", "partSupportCheck=1"};

    QTest::newRow("valid") << QStringList{} << QString();
    QTest::newRow("missing fields listed in order")
        << QStringList{"NCardEdit=", "CodeUoo=", "APN1Edit="}
        << QStringLiteral(
               "Заполните ВСЕ необходимые поля перед сохранением!\nПропущенные поля:\n\nНомер "
               "карточки\nКод УО\nТочка доступа 1\n");
    // The edits name port, access point, PIN, while the message lists PIN, access point, port: the
    // order belongs to the checks, not to the order of changes.
    QTest::newRow("sheet order, not screen order")
        << QStringList{"Port2GsmEdit=", "APN2Edit=", "Pin2Edit="}
        << QStringLiteral(
               "Заполните ВСЕ необходимые поля перед сохранением!\nПропущенные "
               "поля:\n\nPIN2\nТочка доступа 2\nПорт ЛУВЕ (WAN2)\n");
    QTest::newRow("logins and passwords optional")
        << QStringList{"LoginGsm1Edit=", "PassGsm2Edit="} << QString();
    // Two rules are broken but only the missing field is reported, so the missing-field check
    // comes first and ends the checking.
    QTest::newRow("missing field wins over bad port")
        << QStringList{"NCardEdit=", "Port1GsmEdit=99"}
        << QStringLiteral(
               "Заполните ВСЕ необходимые поля перед сохранением!\nПропущенные поля:\n\nНомер "
               "карточки\n");
    // Both limits are inclusive: 5000 and 65535 pass, their neighbours 4999 and 65536 fail. Text
    // that is no number gets the same message as a number out of range.
    QTest::newRow("port 4999") << QStringList{"Port1GsmEdit=4999"}
                               << wrongData + "Порт ЛУВЕ (WAN1)\n" + portRule;
    QTest::newRow("port 5000 and 65535")
        << QStringList{"Port1GsmEdit=5000", "Port2GsmEdit=65535"} << QString();
    QTest::newRow("port 65536") << QStringList{"Port2GsmEdit=65536"}
                                << wrongData + "Порт ЛУВЕ (WAN2)\n" + portRule;
    QTest::newRow("port abcd") << QStringList{"Port1GsmEdit=abcd"}
                               << wrongData + "Порт ЛУВЕ (WAN1)\n" + portRule;
    QTest::newRow("port 600 too short")
        << QStringList{"Port1GsmEdit=600"} << wrongData + "Порт ЛУВЕ (WAN1)\n" + portRule;
    QTest::newRow("pins: three digits, a letter")
        << QStringList{"Pin1Edit=123", "Pin2Edit=12a4"} << wrongData + "PIN1\nPIN2\n" + portRule;
    // Without partitions the code may be 0 to 31999, both ends included, so zero is a real code
    // and not a missing one.
    QTest::newRow("code 0") << QStringList{"CodeUoo=0"} << QString();
    QTest::newRow("code 31999") << QStringList{"CodeUoo=31999"} << QString();
    QTest::newRow("code 32000") << QStringList{"CodeUoo=32000"} << codeRange;
    QTest::newRow("code -5") << QStringList{"CodeUoo=-5"} << codeRange;
    QTest::newRow("code abc") << QStringList{"CodeUoo=abc"} << codeRange;
    // All three are multiples of 32 inside the range: 32 * 1000, 32 * 1001 and 32 * 2000.
    for (const char* code : {"32000", "32032", "64000"})
        QTest::newRow(qPrintable(QStringLiteral("partitions, code %1").arg(code)))
            << withPartitions + QStringList{QStringLiteral("CodeUoo=%1").arg(code)} << QString();
    // Each code breaks one half of the rule: 31968 = 32 * 999 is below the range, 32016 is inside
    // it but 16 off a multiple, and 64032 = 32 * 2001 is above it.
    for (const char* code : {"31968", "32016", "64032"})
        QTest::newRow(qPrintable(QStringLiteral("partitions, code %1").arg(code)))
            << withPartitions + QStringList{QStringLiteral("CodeUoo=%1").arg(code)}
            << partitionRange;
    QTest::newRow("sms number good")
        << QStringList{"sendSMS1Check=1", "smsNumber1Edit=89001234567"} << QString();
    QTest::newRow("sms number starts with 7")
        << QStringList{"sendSMS1Check=1", "smsNumber1Edit=79001234567"} << smsRule;
    QTest::newRow("sms number too short")
        << QStringList{"sendSMS1Check=1", "smsNumber1Edit=8123"} << smsRule;
    QTest::newRow("sms unticked not looked at") << QStringList{"smsNumber1Edit=x"} << QString();
    // The delay counts only when a loop is set to the entry type, here index 4. With index 1 even
    // 999 is saved.
    QTest::newRow("entry delay 121") << QStringList{"Cord1=4", "timePassEdit=121"} << delay;
    QTest::newRow("entry delay 0") << QStringList{"Cord1=4", "timePassEdit=0"} << QString();
    QTest::newRow("delay not tested without entry loop")
        << QStringList{"Cord1=1", "timePassEdit=999"} << QString();
    QTest::newRow("update address empty")
        << QStringList{"allowUpdateCheck=1", "ipUpdateEdit="} << update;
    QTest::newRow("update port 999")
        << QStringList{"allowUpdateCheck=1", "portUpdateEdit=999"} << update;
    QTest::newRow("update not allowed: not tested")
        << QStringList{"ipUpdateEdit=", "portUpdateEdit=1"} << QString();
    // Unlike the update address and port, this port is tested without any tick being set in the
    // row.
    QTest::newRow("params port empty, remote control off")
        << QStringList{"portParamsEdit="}
        << QStringLiteral("Неверные значения порта управления параметрами.");
    // Port2ResEdit is simply not named, so the row relies on a new card leaving it empty.
    QTest::newRow("reserve on, second port empty") << QStringList{
        "resPcnCheck=1", "Ip1ResEdit=1.1.1.1", "Ip2ResEdit=2.2.2.2",
        "Port1ResEdit=7000"} << reserve;
    QTest::newRow("reserve off, all empty") << QStringList{"resPcnCheck=0"} << QString();
}

void CardChecksTest::failedCheckShowsItsMessage()
{
    QFETCH(QStringList, edits);
    QFETCH(QString, message);
    MainWindowFixture f;
    f.startValidNewCard(1);
    f.apply(edits);
    // A script's change is checked from the card alone: the card the editor would store must get
    // the same answer, wherever the editor's texts can be held in a card at all.
    const Card onScreen = f.window->cardOnScreen();
    // Some typed texts have no equal in a card: "abc" or an empty code never matches a printed
    // number, so for those rows only the save button is tested. A passing check returns no value,
    // which value_or turns into the empty message of the row.
    if (QString::number(onScreen.deviceCode) == f.text("CodeUoo"))
        QCOMPARE(firstFailedCheck(checkInputOf(onScreen), *f.database, 0).value_or(QString()),
                 message);
    f.window->BitBtn2Click();
    if (message.isEmpty()) {
        QVERIFY2(f.messages.shown.isEmpty(), qPrintable(f.messages.lastText()));
        QVERIFY(isCardUsed(f.database->card(0)));
        return;
    }
    // A refused save shows exactly one box and leaves everything as it was: still editing, slot
    // unused, no file written.
    QCOMPARE(f.messages.shown.size(), 1);
    QCOMPARE(f.messages.lastText(), message);
    QCOMPARE(f.messages.lastTitle(), QStringLiteral("Внимание!"));
    QCOMPARE(f.messages.shown.last().buttons, MessageButtons::Ok);
    QVERIFY(TForm1TestAccess::editMode(*f.window));
    QVERIFY(!isCardUsed(f.database->card(0)));
    QVERIFY(!f.databaseFileExists());
}

// The card edited is row 3, which is slot 2; slot 0 holds code 200 and slot 5 holds code 300.
void CardChecksTest::codeOfAnotherCardIsTaken()
{
    // The code is filled in and only changedAt makes the slot count as empty, so accepting 300
    // below shows that the use of the slot is tested before its code.
    Card deletedLooking = usedCard(300, "X", "x");
    deletedLooking.changedAt = 0.0005;  // an empty slot is never compared
    MainWindowFixture f({{0, usedCard(200, "A", "a")}, {5, deletedLooking}});
    f.startValidNewCard(3);
    f.apply({"CodeUoo=200"});
    f.window->BitBtn2Click();
    QCOMPARE(f.messages.lastText(), QStringLiteral("Такой код УО уже есть в базе"));
    // Shown messages pile up, so the refusal must be dropped before the next save is expected to
    // be silent.
    f.messages.shown.clear();
    f.apply({"CodeUoo=300"});
    f.window->BitBtn2Click();
    QVERIFY(f.messages.shown.isEmpty());
    // The edited slot's own code is no clash.
    f.window->BitBtn1Click();
    // Slot 2 now holds 300 itself, and saving it again compares the code with every slot but its
    // own.
    f.window->BitBtn2Click();
    QVERIFY(f.messages.shown.isEmpty());
}

void CardChecksTest::commissioningFocusesTheFailedField_data()
{
    QTest::addColumn<QStringList>("edits");
    QTest::addColumn<QString>("field");  // the control focused, on a page brought to the front

    QTest::newRow("first missing field")
        << QStringList{"APN1Edit=", "APN2Edit="} << QStringLiteral("APN1Edit");
    QTest::newRow("device code before the sheet")
        << QStringList{"CodeUoo=", "Pin1Edit="} << QStringLiteral("CodeUoo");
    QTest::newRow("second sms number")
        << QStringList{"sendSMS2Check=1", "smsNumber2Edit=1"} << QStringLiteral("smsNumber2Edit");
    QTest::newRow("update port") << QStringList{"allowUpdateCheck=1", "portUpdateEdit=9"}
                                 << QStringLiteral("portUpdateEdit");
    // Three of the four fields are filled, so the focus must land on the one left over.
    QTest::newRow("reserve console's second port") << QStringList{
        "resPcnCheck=1", "Ip1ResEdit=1.1.1.1", "Ip2ResEdit=2.2.2.2",
        "Port1ResEdit=7000"} << QStringLiteral("Port2ResEdit");
}

void CardChecksTest::commissioningFocusesTheFailedField()
{
    QFETCH(QStringList, edits);
    QFETCH(QString, field);
    MainWindowFixture f;
    f.startValidNewCard(1);
    // Starting on the first page means a failed field on another page is visible only if the check
    // switches to that page.
    f.window->findChild<QTabWidget*>(QStringLiteral("PageControl1"))->setCurrentIndex(0);
    f.apply(edits);
    const std::optional<QString> failure = f.window->checkCardInEditor();
    QVERIFY(failure.has_value());
    QVERIFY(f.messages.shown.isEmpty());  // the commissioning window shows it, not a box
    auto* control = f.window->findChild<QWidget*>(field);
    // The window is never shown here; focusWidget still names the child last given the focus, and
    // isVisibleTo tells whether it would be seen, which is false for a field on a page behind
    // another.
    QCOMPARE(f.window->focusWidget(), control);
    QVERIFY(control->isVisibleTo(f.window.get()));
}

QTEST_MAIN(CardChecksTest)
#include "CardChecksTest.moc"
