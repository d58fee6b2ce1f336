// The checks before a store as a pure function: the order in which they are made, and the cases
// the editor's own rules keep the window from reaching.
#include "data/Card.h"
#include "data/CardDatabase.h"
#include "ui/main/CardValidation.h"

#include <QTest>

#include <functional>
#include <memory>

using namespace k5t;

namespace {

// Checks are numbered from 1, as in breakCheck, while kMessages is indexed from 0, so check n has
// message n - 1. A new check needs a case, a message and a higher count.
constexpr int kCheckCount = 10;

// Every field as a card that passes all ten checks has it.
CardCheckInput passingInput()
{
    CardCheckInput input;
    // Each such entry holds the control's name, the label that messages list for it, and the text
    // entered.
    input.cardNumber = {QStringLiteral("NCardEdit"), QStringLiteral("Номер карточки"),
                        QStringLiteral("N1")};
    input.deviceCode = {QStringLiteral("CodeUoo"), QStringLiteral("Код УО"), QStringLiteral("100")};
    // These labels come back in the messages: index 2 is the one check 3 is expected to report.
    // The second channel does not repeat the first one's order, as its password precedes its
    // login.
    const char* hints[] = {"PIN1",
                           "IP Адрес ЛУВЕ (WAN1)",
                           "Порт ЛУВЕ (WAN1)",
                           "Точка доступа 1",
                           "Логин 1",
                           "Пароль 1",
                           "PIN2",
                           "IP Адрес ЛУВЕ (WAN2)",
                           "Пароль 2",
                           "Логин 2",
                           "Точка доступа 2",
                           "Порт ЛУВЕ (WAN2)"};
    // The blanks at indexes 4, 5, 8 and 9 are the logins and passwords, so a passing card shows
    // that these may be empty.
    const char* texts[] = {"1234", "10.0.0.1", "5001", "apn", "",     "",
                           "4321", "10.0.0.2", "",     "",    "apn2", "5002"};
    // The sheet's edit boxes in their order on the sheet; some checks pick them by name.
    const char* names[] = {"Pin1Edit",      "Ip1GsmEdit",    "Port1GsmEdit", "APN1Edit",
                           "LoginGsm1Edit", "PassGsm1Edit",  "Pin2Edit",     "Ip2GsmEdit",
                           "PassGsm2Edit",  "LoginGsm2Edit", "APN2Edit",     "Port2GsmEdit"};
    // Only names is measured here, but the loop indexes all three arrays, so hints and texts must
    // keep the same length and order.
    static_assert(std::size(names) == kMainSheetEditOrder.size());
    for (std::size_t i = 0; i < kMainSheetEditOrder.size(); ++i)
        input.mainSheetEdits.push_back({QString::fromLatin1(names[i]), QString::fromUtf8(hints[i]),
                                        QString::fromUtf8(texts[i])});
    input.firstLoop = 1;
    input.secondLoop = 1;
    // Both numbers have 11 digits and start with 8, as the message for check 6 demands.
    input.smsNumber1 = {QStringLiteral("smsNumber1Edit"),
                        QStringLiteral("Номер 1 для отправки SMS"), QStringLiteral("89001234567")};
    input.smsNumber2 = {QStringLiteral("smsNumber2Edit"),
                        QStringLiteral("Номер 2 для отправки SMS"), QStringLiteral("89007654321")};
    input.entryDelay = QStringLiteral("30");
    input.updateAddress = QStringLiteral("upd.example");
    input.updatePort = QStringLiteral("25001");
    input.paramsPort = QStringLiteral("25002");
    input.reserveFields = {QStringLiteral("1.1.1.1"), QStringLiteral("6000"),
                           QStringLiteral("2.2.2.2"), QStringLiteral("6001")};
    return input;
}

// Check n made to fail; `rangeToo` says whether the code range check fails as well, which decides
// the code used for the duplicate check.
void breakCheck(int check, CardCheckInput& input, bool rangeToo)
{
    // Called several times on one input to make a run of checks fail together, so a case must not
    // undo an earlier one. Only cases 4 and 5 touch the same field, the device code.
    switch (check) {
    case 1: input.cardNumber.text.clear(); break;
    case 2: input.secondLoop = 5; break;  // pass-through behind a guard loop
    // Index 2 is Port1GsmEdit, and 4999 is one below the lowest port allowed.
    case 3: input.mainSheetEdits[2].text = QStringLiteral("4999"); break;
    case 4: input.deviceCode.text = QStringLiteral("32000"); break;
    case 5:
        // With the range check failing too, the code stays at 32000, which is both out of range
        // and taken by slot 8. Writing 700 here would bring the code back into range and make
        // check 4 pass.
        if (!rangeToo)
            input.deviceCode.text = QStringLiteral("700");
        break;
    case 6:
        // The number is checked only while its channel is on. It has the right 11 digits, so the
        // leading 7 alone makes it fail.
        input.smsToNumber1 = true;
        input.smsNumber1.text = QStringLiteral("79001234567");
        break;
    case 7:
        // 121 is one above the highest delay allowed, with the entry delay switched on as well.
        input.entryDelayEnabled = true;
        input.entryDelay = QStringLiteral("121");
        break;
    case 8:
        input.updateAllowed = true;
        input.updateAddress.clear();
        break;
    case 9: input.paramsPort = QStringLiteral("999"); break;
    case 10:
        // One blank among the four reserve fields is enough, as the message asks for all of them.
        input.reserveConsoleOn = true;
        input.reserveFields[3].clear();
        break;
    default: break;
    }
}

// Compared in full with the message returned, so line breaks and wording must match character for
// character. Checks 1, 3, 4 and 6 also name the failing field by its label from passingInput.
const char* const kMessages[kCheckCount] = {
    "Заполните ВСЕ необходимые поля перед сохранением!\nПропущенные поля:\n\nНомер карточки\n",
    "Использование проходных шлейфов допускается ТОЛЬКО если первый шлейф настроен как ВХОДНОЙ.",
    "Ошибочные данные в полях:\n\nПорт ЛУВЕ (WAN1)\n\n\n*Номера портов должны быть от 5000 до "
    "65535\n*PIN-коды должны быть 4х-значные",
    "Ошибочные данные в полях:\n\nКод УО\n\n\nКод УОО должен быть в диапазоне 0 - 31999",
    "Такой код УО уже есть в базе",
    "Неверные данные в полях:\n\nНомер 1 для отправки SMS\n\nВсе используемые номера телефонов "
    "должны содержать 11 цифр и начинаться с 8",
    "Задержка входного шлейфа должна бьть в интервале 0-120 сек.",
    "Неверные значения IP или порта сервера обновлений.",
    "Неверные значения порта управления параметрами.",
    "Для работы дублирования на ПЦН необходимо заполнить все поля",
};

// Slot 0 is edited; slots 7 and 8 hold cards with the codes the duplicate check meets.
// A QObject cannot be returned by value, hence the pointer.
std::unique_ptr<CardDatabase> databaseWithTakenCodes()
{
    auto database = std::make_unique<CardDatabase>(QStringLiteral("unused.K5T"));
    // 700 lies within the allowed range, so it fails only as a duplicate, while 32000 fails both
    // the range and the duplicate check. The passing code 100 belongs to neither slot.
    for (auto [slot, code] : {std::pair{7, 700u}, std::pair{8, 32000u}}) {
        Card& card = *database->cardInSlot(slot);
        card.deviceCode = code;
        card.changedAt = 45000;
    }
    return database;
}

}  // namespace

class CardCheckOrderTest : public QObject {
    Q_OBJECT

private slots:
    void firstFailingCheckIsReported_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::newRow("none fails") << 0 << 0;
        // The "alone" rows show that each check can fail by itself and gives its own message; the
        // "to 10" rows show that the lowest failing one wins. For check 10 the second row would
        // repeat the first, so it is left out.
        for (int check = 1; check <= kCheckCount; ++check) {
            QTest::addRow("check %d alone", check) << check << check;
            if (check < kCheckCount)
                QTest::addRow("checks %d to 10 all fail", check) << check << kCheckCount;
        }
    }

    void firstFailingCheckIsReported()
    {
        QFETCH(int, first);
        QFETCH(int, last);
        CardCheckInput input = passingInput();
        // For the row "none fails" the condition check >= 1 keeps the loop from running. rangeToo
        // is true when the run includes check 4: 1 to 10 uses the code 32000, 5 to 10 uses 700.
        for (int check = first; check >= 1 && check <= last; ++check)
            breakCheck(check, input, first <= 4 && last >= 4);
        const auto database = databaseWithTakenCodes();
        // The last argument is the slot being edited.
        const std::optional<QString> message = firstFailedCheck(input, *database, 0);
        if (first == 0) {
            QVERIFY2(!message, qPrintable(message.value_or(QString())));
            return;
        }
        // Returns from the test when there is no message, so the optional holds a value when it is
        // dereferenced below.
        QVERIFY(message.has_value());
        QCOMPARE(*message, QString::fromUtf8(kMessages[first - 1]));
    }

    void smsNumbersOfBothChannels_data()
    {
        QTest::addColumn<QString>("number1");  // empty: channel 1 off
        QTest::addColumn<QString>("number2");  // empty: channel 2 off
        QTest::addColumn<QString>("listed");   // empty: passes
        QTest::newRow("channel 2 alone, good") << QString() << "89001112233" << QString();
        QTest::newRow("channel 2 alone, ten digits") << QString() << "8900111223"
                                                     << "Номер 2 для отправки SMS\n";
        // The first number has 11 characters but starts with 7 and ends in a letter, the second is
        // too short. Both labels have to appear, channel 1 first.
        QTest::newRow("both wrong, in channel order")
            << "7900111223x"
            << "1"
            << "Номер 1 для отправки SMS\nНомер 2 для отправки SMS\n";
        QTest::newRow("channel 1 good, channel 2 wrong") << "89001112233"
                                                         << "99001112233"
                                                         << "Номер 2 для отправки SMS\n";
    }

    void smsNumbersOfBothChannels()
    {
        QFETCH(QString, number1);
        QFETCH(QString, number2);
        QFETCH(QString, listed);
        CardCheckInput input = passingInput();
        // An empty number in a row means that the channel is off, so its blank text must not be
        // reported.
        input.smsToNumber1 = !number1.isEmpty();
        input.smsNumber1.text = number1;
        input.smsToNumber2 = !number2.isEmpty();
        input.smsNumber2.text = number2;
        const std::optional<QString> message =
            firstFailedCheck(input, *databaseWithTakenCodes(), 0);
        if (listed.isEmpty()) {
            QVERIFY2(!message, qPrintable(message.value_or(QString())));
            return;
        }
        // A missing message becomes an empty string here and fails the comparison, instead of an
        // empty optional being dereferenced.
        QCOMPARE(message.value_or(QString()),
                 QStringLiteral("Неверные данные в полях:\n\n") + listed
                     + QStringLiteral("\nВсе используемые номера телефонов должны содержать 11 "
                                      "цифр и начинаться с 8"));
    }

    // The editor turns a pass-through loop behind any loop but an entry loop into "Отключен";
    // the check still holds for what reaches it, and an entry loop lets it pass.
    void passThroughLoopNeedsAnEntryLoop_data()
    {
        QTest::addColumn<int>("firstLoop");
        QTest::addColumn<int>("secondLoop");
        QTest::addColumn<bool>("passes");
        QTest::newRow("guard, pass-through") << 1 << 5 << false;
        QTest::newRow("off, pass-through") << 0 << 5 << false;
        QTest::newRow("entry, pass-through") << 4 << 5 << true;
        // The same index means different things in the two lists: 4 is the entry loop in the first
        // but a separator line in the second, so only 5 in the second list calls for an entry
        // loop.
        QTest::newRow("guard, separator line") << 1 << 4 << true;
    }

    void passThroughLoopNeedsAnEntryLoop()
    {
        QFETCH(int, firstLoop);
        QFETCH(int, secondLoop);
        QFETCH(bool, passes);
        CardCheckInput input = passingInput();
        input.firstLoop = firstLoop;
        input.secondLoop = secondLoop;
        const std::optional<QString> message =
            firstFailedCheck(input, *databaseWithTakenCodes(), 0);
        // QCOMPARE leaves the test on a mismatch, so when a failure is expected the message below
        // is known to exist.
        QCOMPARE(!message.has_value(), passes);
        if (!passes)
            QCOMPARE(*message, QString::fromUtf8(kMessages[1]));
    }
};

// The checks need no widgets, so a core application without a GUI is enough and the test runs
// without a display.
QTEST_GUILESS_MAIN(CardCheckOrderTest)
#include "CardCheckOrderTest.moc"
