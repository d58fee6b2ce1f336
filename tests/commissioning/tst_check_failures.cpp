/*
 * Feeds checkFailures hand-built check sessions, with no device or emulator, and compares the
 * verdict word for word. passedCheck builds a session that gives no failure for the card from
 * checkedCard. Each data row then spoils a fresh copy through its SessionChange, or sets the
 * number of read-back differences, and lists the lines expected. Rows reach into the session by
 * position, so they depend on the order in which passedCheck fills it.
 */
#include "commissioning/CheckFailures.h"
#include "control/ControlProtocol.h"
#include "data/KeyCode.h"
#include "data/Text1251.h"

#include <QTest>

using namespace k5t;

namespace {

constexpr qint64 kStart = 1'700'000'000'000;
constexpr KeyCode kBoundKey{0x4D, 0x78, 0x32, 0x51, 0x06, 0x00};
constexpr KeyCode kForeignKey{0x01, 0x02, 0x03, 0x04, 0x05, 0x06};
// 0x1F covers bits 0 to 4 and 0x80 is bit 7; bits 5 and 6 stay out of the mask.
constexpr std::uint8_t kEverythingOff = 0x9F;  // the five outputs and the SIM choice

// Both loops and SIM 2 in use, one key bound.
Card checkedCard()
{
    Card card;
    card.deviceCode = 4711;
    card.firmwareVersion = 1;
    card.loopType = {1, 1};
    card.outputProfile = {1, 1};
    setFieldText(card.apn2, QStringLiteral("internet.sim2"));
    card.keys[0] = {1, 1, kBoundKey, 0};
    return card;
}

// `bits` selects what the command sets and `outputs` gives the new levels: command(0, 0x80, true)
// turns only the SIM choice back and says nothing of the other bits.
OutputCommand command(std::uint8_t outputs, std::uint8_t bits, bool confirmed,
                      InstallerAnswer answer = InstallerAnswer::None)
{
    // Static, so each call is one second after the last and a session's commands stay in time
    // order. It runs on across rows, so no expectation may rest on an exact command time.
    static qint64 at = kStart;
    at += 1000;
    OutputCommand sent{at, outputs, bits, std::nullopt, answer};
    if (confirmed)
        sent.confirmedAtMs = at + 300;
    return sent;
}

// A walk test where everything was seen and answered «Работает», and the end confirmed all off.
ControlSession passedCheck()
{
    ControlSession session;
    session.startedAtMs = kStart;
    session.endedAtMs = kStart + 600'000;
    session.answers = 300;
    // Both loops start and end at 4700; the middle reading is the alarm, open on loop 1 and 500
    // ohms on loop 2. The last reading decides whether a loop was left in alarm.
    session.loops = {
        {kStart + 1, {4700, 4700}}, {kStart + 2, {65535, 500}}, {kStart + 3, {4700, 4700}}};
    // The order fixes the indexes the rows use: each bit adds an on and an off command, so the
    // buzzer is at 2 and 3, SIM 2 at 10 and 11.
    for (const int bit : {kRelay1Bit, kBuzzerBit, kGuardLedBit, kReaderRedLedBit,
                          kReaderGreenLedBit, kSimSelectBit}) {
        const auto mask = static_cast<std::uint8_t>(1u << bit);
        session.outputs.push_back(command(mask, mask, true, InstallerAnswer::Works));
        session.outputs.push_back(command(0, mask, true));
    }
    session.sims = {{kStart + 1, 1}, {kStart + 5000, 2}, {kStart + 9000, 1}};
    session.keys = {{kStart + 20'000, kBoundKey, 1}};
    session.outputs.push_back(command(0, kEverythingOff, true));
    return session;
}

using SessionChange = std::function<void(ControlSession&)>;

}  // namespace

// Needed for QTest to carry a std::function in a data column; the macro specialises a template, so
// it has to stand outside the anonymous namespace.
Q_DECLARE_METATYPE(SessionChange)

class CheckFailuresTest : public QObject {
    Q_OBJECT

private slots:
    // Each way a check can fail is one line of the verdict, named as the window names the item,
    // with why; a check where everything was seen and answered has none.
    void eachFailureIsNamedWithItsReason_data()
    {
        QTest::addColumn<SessionChange>("change");
        QTest::addColumn<int>("differences");
        QTest::addColumn<QStringList>("failures");
        QTest::newRow("all seen") << SessionChange([](ControlSession&) {}) << 0 << QStringList();
        QTest::newRow("device holds another card")
            << SessionChange([](ControlSession&) {}) << 3
            << QStringList{QStringLiteral("Запись и проверка: УОО хранит не то, что карточка "
                                          "(отличий: 3)")};
        QTest::newRow("buzzer does not work") << SessionChange([](ControlSession& s) {
            s.outputs[2].answer = InstallerAnswer::DoesNotWork;
        }) << 0 << QStringList{QStringLiteral("Зуммер: Не работает")};
        QTest::newRow("loop 2 left in alarm")
            << SessionChange([](ControlSession& s) { s.loops.back().ohms[1] = 300; }) << 0
            << QStringList{QStringLiteral("Шлейф 2: шлейф остался в тревоге")};
        QTest::newRow("foreign key")
            << SessionChange([](ControlSession& s) {
                   s.keys.push_back({kStart + 30'000, kForeignKey, 0});
               })
            << 0
            << QStringList{QStringLiteral("Ключ %1: не привязан к карточке: ключа нет в карточке")
                               .arg(keyCodeTypedText(kForeignKey))};
        QTest::newRow("bound key never touched")
            << SessionChange([](ControlSession& s) { s.keys.clear(); }) << 0
            << QStringList{
                   QStringLiteral("Абонент 1: %1: не проверялся").arg(keyCodeTypedText(kBoundKey))};
        // The closing command alone loses its confirmation, yet all six names are expected
        // although each was confirmed off earlier.
        QTest::newRow("end not confirmed")
            << SessionChange([](ControlSession& s) { s.outputs.back().confirmedAtMs.reset(); }) << 0
            << QStringList{QStringLiteral(
                   "Завершение: не подтверждено, что выключены: Реле 1, Зуммер, Диод Охрана, "
                   "Диод ЗУ Красный, Диод ЗУ Зеленый, SIM 2")};
        // The new command carries no answer, so the earlier «Работает» no longer counts, and
        // coming after the closing command it leaves bit 0 on.
        QTest::newRow("relay switched on again, left on at the end")
            << SessionChange([](ControlSession& s) { s.outputs.push_back(command(1, 1, true)); })
            << 0
            << QStringList{QStringLiteral("Реле 1: нет ответа установщика"),
                           QStringLiteral("Завершение: не подтверждено, что выключены: Реле 1")};
        QTest::newRow("SIM 2 answered, console got nothing, check cut off mid-way")
            << SessionChange([](ControlSession& s) {
                   // Keeps the five outputs' pairs, indexes 0 to 9, and drops both SIM commands
                   // and the closing one. With endedAtMs at 0 no «Завершение» line is expected,
                   // though SIM 2 is still on.
                   s.outputs.resize(10);
                   s.outputs.push_back(command(0x80, 0x80, true, InstallerAnswer::DoesNotWork));
                   s.endedAtMs = 0;
               })
            << 0 << QStringList{QStringLiteral("SIM 2: пульт не получил сообщение по SIM 2")};
    }
    void eachFailureIsNamedWithItsReason()
    {
        QFETCH(SessionChange, change);
        QFETCH(int, differences);
        QFETCH(QStringList, failures);
        ControlSession session = passedCheck();
        change(session);
        const std::optional<ReadBackComparison> readBack =
            ReadBackComparison{kStart - 1000, differences, {}};
        QStringList found;
        for (const FailedItem& failure : checkFailures(checkedCard(), session, readBack))
            found << failure.item + QStringLiteral(": ") + failure.reason;
        // Compares whole lists, so the order of the failures counts as well as their wording.
        QCOMPARE(found, failures);
    }
};

QTEST_GUILESS_MAIN(CheckFailuresTest)
#include "tst_check_failures.moc"
