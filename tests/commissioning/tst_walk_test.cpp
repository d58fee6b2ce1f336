#include "commissioning/GenerationMismatch.h"
#include "commissioning/WalkTestRun.h"
#include "control/ControlLink.h"
#include "data/KeyCode.h"
#include "data/Text1251.h"
#include "emulator/ControlDevice.h"
#include "emulator/EmulatedD2xx.h"

#include <QTest>

#include <algorithm>
#include <bit>

using namespace k5t;

namespace {

// As the device's reader delivers them.
constexpr OneWireId kBoundKey{0x01, 0x4D, 0x3C, 0x2B, 0x1A, 0x00, 0x00, 0x5E};
constexpr OneWireId kStrangerKey{0x01, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x00};

QString keyTitle(const OneWireId& key)
{
    return keyCodeTypedText(keyCodeFromOneWireId(key));
}

// A card with loop 1 in use and loop 2 off, two SIMs, and subscriber 1's key bound, for the
// firmware that binds keys.
Card walkCard()
{
    Card card;
    card.changedAt = 46000;
    card.deviceCode = 4242;
    card.firmwareVersion = 1;
    card.loopType = {1, 0};
    card.outputProfile = {1, 1};  // the relay and the buzzer in use
    setFieldText(card.apn1, QStringLiteral("internet"));
    setFieldText(card.apn2, QStringLiteral("internet2"));
    card.keys[0] = {1, 1, keyCodeFromOneWireId(kBoundKey), 0};
    return card;
}

// The control link over the emulated device in virtual time, with the run ticking every 10 ms.
struct Walk {
    VirtualClock clock;
    ControlDevice device{clock};
    EmulatedD2xx cable{clock};
    ControlLink link{cable, clock};
    Card card = walkCard();
    WalkTestRun run;

    explicit Walk(WalkTestDriver::Attendance attendance = WalkTestDriver::Attendance::Installer,
                  Card walked = walkCard())
        : card(walked), run(link, card, 3, now(), 0, attendance)
    {
        cable.attach("FTCTRL01", device, "K5T control cable");
        link.StartLink();
    }
    qint64 now() const { return clock.now().toMSecsSinceEpoch(); }
    void runMs(int ms)
    {
        for (int step = 0; step < ms / 10; ++step) {
            clock.advanceMs(10);
            link.runLinkStep();
            (void)run.tick(clock, now());
        }
    }
    // Ticks until the virtual clock reads `atMs`: a silent device's time-outs move it on as well.
    void runUntil(qint64 atMs)
    {
        while (now() < atMs)
            runMs(10);
    }
    // Runs until the run holds an item for the installer's answer, for at most `ms`.
    const ChecklistItem* heldWithinMs(int ms)
    {
        for (int step = 0; step < ms / 10 && !held(); ++step)
            runMs(10);
        return held();
    }
    const ChecklistItem* held() const { return run.checklist().awaitingAnswer(); }
    void answer(bool works) { run.answer(works, now()); }
    // The installer answers every held item alike, until nothing more is held.
    void answerEverything(bool works)
    {
        while (heldWithinMs(5000) != nullptr)
            answer(works);
    }
    void alarmAndBack(int loop, std::uint16_t alarmOhms)
    {
        device.setLoopOhms(loop, alarmOhms);
        runMs(1500);
        device.setLoopOhms(loop, 4700);
        runMs(1500);
    }
    const ChecklistItem& item(const QString& title) const
    {
        for (const ChecklistItem& item : run.checklist().items()) {
            if (item.title == title)
                return item;
        }
        qFatal("no checklist item %s", qPrintable(title));
    }
    void endAndSwitchOff()
    {
        run.stop();
        runMs(WalkTestRun::kOffWaitMs + 100);
        QCOMPARE(run.phase(), WalkTestRun::Phase::Ended);
        run.finish(now());
    }
};

constexpr std::uint8_t kRelay = 0x01;
constexpr std::uint8_t kSim2 = 0x80;

}  // namespace

class WalkTestTest : public QObject {
    Q_OBJECT

private slots:
    // Each output is held on, confirmed by the device, until the installer answers; the next
    // goes on only then. SIM 2 is held until the console's message is confirmed, then SIM 1 comes
    // back. Nothing is on at the end, SIM 1 included, and the step says so.
    void eachOutputIsHeldUntilTheInstallerAnswers()
    {
        Walk walk;
        const ChecklistItem* relay = walk.heldWithinMs(3000);
        QVERIFY(relay != nullptr);
        QCOMPARE(relay->title, QStringLiteral("Реле 1"));
        QCOMPARE(relay->todo, QStringLiteral("Реле 1 включено: работает?"));
        walk.runMs(20000);  // no answer: the relay stays on, nothing else is switched
        QCOMPARE(walk.device.outputs(), kRelay);
        QCOMPARE(walk.held()->title, QStringLiteral("Реле 1"));
        QVERIFY(walk.run.checklist().waitingFor().contains(relay->todo));

        QStringList heldInTurn;
        while (const ChecklistItem* held = walk.heldWithinMs(5000)) {
            heldInTurn << held->title;
            const std::uint8_t on = walk.device.outputs();
            QCOMPARE(std::popcount(on), 1);  // one at a time
            walk.answer(true);
        }
        QCOMPARE(heldInTurn,
                 (QStringList{QStringLiteral("Реле 1"), QStringLiteral("Зуммер"),
                              QStringLiteral("Диод Охрана"), QStringLiteral("Диод ЗУ Красный"),
                              QStringLiteral("Диод ЗУ Зеленый"), QStringLiteral("SIM 2")}));
        walk.runMs(1000);
        QCOMPARE(walk.item(QStringLiteral("Реле 1")).status.state, StepState::Passed);
        QCOMPARE(walk.item(QStringLiteral("Реле 1")).seen, QStringLiteral("работает, выключено"));
        QCOMPARE(walk.item(QStringLiteral("SIM 2")).status.state, StepState::Passed);
        QCOMPARE(walk.item(QStringLiteral("SIM 2")).seen,
                 QStringLiteral("пульт получил сообщение по SIM 2; возврат на SIM 1 "
                                "подтверждён УОО"));
        QCOMPARE(walk.device.outputs(), 0);
        walk.endAndSwitchOff();
        QVERIFY(walk.run.outputsOff());
        QCOMPARE(walk.run.switchOffFailure(), QString());
    }

    // What the installer says is what the item says; unattended, only the device's confirmation
    // is taken, and the item says nobody looked.
    void theAnswerDecidesTheItem_data()
    {
        QTest::addColumn<bool>("attended");
        QTest::addColumn<bool>("works");
        QTest::addColumn<StepState>("state");
        QTest::addColumn<QString>("relayText");  // the reason when failed, what was seen else
        QTest::addColumn<QString>("simText");
        QTest::newRow("works") << true << true << StepState::Passed
                               << QStringLiteral("работает, выключено")
                               << QStringLiteral(
                                      "пульт получил сообщение по SIM 2; возврат на "
                                      "SIM 1 подтверждён УОО");
        QTest::newRow("does not work")
            << true << false << StepState::Failed << QStringLiteral("Не работает")
            << QStringLiteral("пульт не получил сообщение по SIM 2");
        QTest::newRow("unattended") << false << true << StepState::Passed
                                    << QStringLiteral("подтверждено УОО, не осмотрено, выключено")
                                    << QStringLiteral(
                                           "подтверждено УОО, не осмотрено; возврат "
                                           "на SIM 1 подтверждён УОО");
    }
    void theAnswerDecidesTheItem()
    {
        QFETCH(bool, attended);
        QFETCH(bool, works);
        QFETCH(StepState, state);
        QFETCH(QString, relayText);
        QFETCH(QString, simText);
        Walk walk(attended ? WalkTestDriver::Attendance::Installer
                           : WalkTestDriver::Attendance::Unattended);
        walk.answerEverything(works);
        walk.runMs(2000);
        const auto shown = [state](const ChecklistItem& item) {
            return state == StepState::Failed ? item.status.reason : item.seen;
        };
        QCOMPARE(walk.item(QStringLiteral("Реле 1")).status.state, state);
        QCOMPARE(shown(walk.item(QStringLiteral("Реле 1"))), relayText);
        QCOMPARE(walk.item(QStringLiteral("SIM 2")).status.state, state);
        QCOMPARE(shown(walk.item(QStringLiteral("SIM 2"))), simText);
        QCOMPARE(walk.device.outputs(), 0);
        const auto answers = [&walk] {
            QList<InstallerAnswer> found;
            for (const OutputCommand& command : walk.run.session().outputs)
                if (command.answer != InstallerAnswer::None)
                    found << command.answer;
            return found;
        }();
        QCOMPARE(answers.size(), 6);
        const InstallerAnswer expected = !attended ? InstallerAnswer::NotInspected
                                         : works   ? InstallerAnswer::Works
                                                   : InstallerAnswer::DoesNotWork;
        QVERIFY(std::all_of(answers.begin(), answers.end(),
                            [expected](InstallerAnswer a) { return a == expected; }));
    }

    // A loop passes once seen in alarm and back in normal; left in alarm or never in alarm, it
    // says so, and the checklist asks for the right thing meanwhile.
    void aLoopPassesOnAlarmAndThenNormal_data()
    {
        QTest::addColumn<QList<int>>("ohms");  // one second each, in turn
        QTest::addColumn<StepState>("state");
        QTest::addColumn<QString>("todo");
        QTest::addColumn<QString>("reasonAtTheEnd");
        const QString backToNormal = QStringLiteral("Шлейф 1: верните шлейф в норму");
        const QString intoAlarm =
            QStringLiteral("Шлейф 1: переведите в тревогу (обрыв или КЗ), затем верните в норму");
        QTest::newRow("open, then normal")
            << QList<int>{4700, 65535, 4700} << StepState::Passed << QString() << QString();
        QTest::newRow("shorted, then normal")
            << QList<int>{4700, 300, 4700} << StepState::Passed << QString() << QString();
        QTest::newRow("starts in alarm, then normal")
            << QList<int>{65535, 4700} << StepState::Passed << QString() << QString();
        QTest::newRow("left in alarm") << QList<int>{4700, 65535} << StepState::Running
                                       << backToNormal << QStringLiteral("шлейф остался в тревоге");
        QTest::newRow("never in alarm") << QList<int>{4700, 5100} << StepState::Running << intoAlarm
                                        << QStringLiteral("шлейф не был в тревоге");
    }
    void aLoopPassesOnAlarmAndThenNormal()
    {
        QFETCH(QList<int>, ohms);
        QFETCH(StepState, state);
        QFETCH(QString, todo);
        QFETCH(QString, reasonAtTheEnd);
        Walk walk;
        for (const int value : ohms) {
            walk.device.setLoopOhms(1, static_cast<std::uint16_t>(value));
            walk.runMs(1500);
        }
        const ChecklistItem& loop = walk.item(QStringLiteral("Шлейф 1"));
        QCOMPARE(loop.status.state, state);
        QCOMPARE(loop.todo, todo);
        QCOMPARE(walk.run.checklist().waitingFor().contains(todo), !todo.isEmpty());
        walk.endAndSwitchOff();
        if (state == StepState::Passed)
            return;
        QCOMPARE(walk.item(QStringLiteral("Шлейф 1")).status.state, StepState::Failed);
        QCOMPARE(walk.item(QStringLiteral("Шлейф 1")).status.reason, reasonAtTheEnd);
        QVERIFY(walk.run.checklist().failuresText().contains(reasonAtTheEnd));
        QCOMPARE(walk.device.outputs(), 0);
    }

    // A key the card does not hold fails at once under its code, and the walk test goes on to
    // its end by itself; bound to the card meanwhile, the same touch counts for its subscriber.
    void aForeignKeyFailsAtOnceAndCountsOnceBound()
    {
        for (const bool bind : {false, true}) {
            Walk walk;
            walk.device.touchKey(kStrangerKey);
            walk.runMs(2000);
            const QString title =
                QStringLiteral("Ключ %1: не привязан к карточке").arg(keyTitle(kStrangerKey));
            QCOMPARE(walk.item(title).status.state, StepState::Failed);
            QCOMPARE(walk.item(title).status.reason, QStringLiteral("ключа нет в карточке"));
            if (bind) {
                Card bound = walk.card;
                bound.keys[1] = {1, 2, keyCodeFromOneWireId(kStrangerKey), 0};
                walk.run.setCard(bound);
                const QString subscriber = QStringLiteral("Абонент 2: ") + keyTitle(kStrangerKey);
                QCOMPARE(walk.item(subscriber).status.state, StepState::Passed);
                QVERIFY(std::none_of(walk.run.checklist().items().begin(),
                                     walk.run.checklist().items().end(),
                                     [](const ChecklistItem& item) {
                                         return item.kind == ChecklistKind::UnknownKey;
                                     }));
            }
            walk.alarmAndBack(1, 65535);
            walk.device.touchKey(kBoundKey);
            walk.answerEverything(true);
            walk.runMs(3000);
            QVERIFY2(walk.run.checklist().waitingFor().isEmpty(),
                     qPrintable(walk.run.checklist().waitingFor().join(QLatin1Char('\n'))));
            QCOMPARE(walk.run.phase(), WalkTestRun::Phase::Ended);
            QCOMPARE(walk.run.endCause(), WalkTestRun::EndCause::ChecklistDone);
            walk.run.finish(walk.now());
            QCOMPARE(walk.run.checklist().allPassed(), bind);
            QCOMPARE(walk.run.checklist().failuresText().contains(keyTitle(kStrangerKey)), !bind);
            QCOMPARE(walk.device.outputs(), 0);
            QVERIFY(walk.run.outputsOff());
        }
    }

    // A device that goes silent in the middle: the hint after 5 s, the end after 30 s with
    // «УОО не отвечает», and the switch-off not claimed as confirmed; the device, which still
    // takes commands, holds nothing on.
    void aSilentDeviceEndsTheWalkTestAfterThirtySeconds()
    {
        Walk walk;
        QVERIFY(walk.heldWithinMs(3000) != nullptr);
        walk.device.setSilent(true);
        const qint64 silentFrom = walk.now();
        walk.runUntil(silentFrom + 4500);
        QVERIFY(!walk.run.deviceSilent(walk.now()));
        walk.runUntil(silentFrom + 5500);
        QVERIFY(walk.run.deviceSilent(walk.now()));
        walk.answer(true);  // the relay goes off; nothing further is switched on a silent device
        walk.runUntil(silentFrom + 29000);
        QCOMPARE(walk.run.phase(), WalkTestRun::Phase::Walking);
        QCOMPARE(walk.run.session().outputs.size(), std::size_t{2});
        walk.runUntil(silentFrom + 30500);
        QVERIFY(walk.run.phase() != WalkTestRun::Phase::Walking);
        QCOMPARE(walk.run.endCause(), WalkTestRun::EndCause::DeviceSilent);
        QCOMPARE(walk.run.runFailure(), QStringLiteral("УОО не отвечает"));
        walk.runMs(WalkTestRun::kOffWaitMs + 100);
        QCOMPARE(walk.run.phase(), WalkTestRun::Phase::Ended);
        QVERIFY(!walk.run.outputsOff());
        QVERIFY(walk.run.switchOffFailure().startsWith(QStringLiteral("УОО не подтвердило")));
        QCOMPARE(walk.device.outputs(), 0);
    }

    // Ended while SIM 2 is held: the end switches the SIM back with the outputs, and only a state
    // answer with the whole byte clear confirms it.
    void theEndSwitchesSimTwoBackToo()
    {
        Walk walk;
        for (const ChecklistItem* held = walk.heldWithinMs(5000);
             held != nullptr && held->kind != ChecklistKind::Sim; held = walk.heldWithinMs(5000))
            walk.answer(true);
        QVERIFY(walk.held() != nullptr);
        QCOMPARE(walk.device.outputs(), kSim2);
        walk.endAndSwitchOff();
        QCOMPARE(walk.device.outputs(), 0);
        QVERIFY(walk.run.outputsOff());
        QCOMPARE(walk.run.session().outputs.back().bits, 0xFF);
        QCOMPARE(walk.item(QStringLiteral("SIM 2")).status.reason,
                 QStringLiteral("нет ответа установщика"));
        QCOMPARE(outputsLeftOnText(0x81), QStringLiteral("Реле 1, SIM 2"));
    }

    void keysAreSkippedWhereTheFirmwareBindsNone()
    {
        Card card = walkCard();
        card.firmwareVersion = 2;
        const WalkChecklist checklist(card);
        const auto keys =
            std::find_if(checklist.items().begin(), checklist.items().end(),
                         [](const ChecklistItem& item) { return item.kind == ChecklistKind::Key; });
        QVERIFY(keys != checklist.items().end());
        QCOMPARE(keys->status.state, StepState::Skipped);
        QVERIFY(keys->status.reason.contains(QStringLiteral("20.14 и выше")));
    }

    // A relay or buzzer whose profile is «Выключен» is driven by nothing on the object: it is
    // neither switched on nor asked about, and says why; the LEDs are always looked at.
    void anOutputOffInTheCardIsNeitherSwitchedNorAsked_data()
    {
        QTest::addColumn<int>("relayProfile");
        QTest::addColumn<int>("buzzerProfile");
        QTest::addColumn<QStringList>("asked");
        const QStringList leds{QStringLiteral("Диод Охрана"), QStringLiteral("Диод ЗУ Красный"),
                               QStringLiteral("Диод ЗУ Зеленый"), QStringLiteral("SIM 2")};
        QTest::newRow("relay off") << 0 << 1 << QStringList{QStringLiteral("Зуммер")} + leds;
        QTest::newRow("buzzer off") << 1 << 0 << QStringList{QStringLiteral("Реле 1")} + leds;
        QTest::newRow("both off") << 0 << 0 << leds;
    }
    void anOutputOffInTheCardIsNeitherSwitchedNorAsked()
    {
        QFETCH(int, relayProfile);
        QFETCH(int, buzzerProfile);
        QFETCH(QStringList, asked);
        Card card = walkCard();
        card.outputProfile = {std::uint8_t(relayProfile), std::uint8_t(buzzerProfile)};
        Walk walk(WalkTestDriver::Attendance::Installer, card);
        QStringList heldInTurn;
        std::uint8_t everOn = 0;
        while (const ChecklistItem* held = walk.heldWithinMs(5000)) {
            heldInTurn << held->title;
            everOn |= walk.device.outputs();
            walk.answer(true);
        }
        QCOMPARE(heldInTurn, asked);
        for (const auto& [profile, bit] :
             {std::pair{relayProfile, kRelay1Bit}, std::pair{buzzerProfile, kBuzzerBit}}) {
            if (profile != 0)
                continue;
            QCOMPARE(everOn & (1u << bit), 0u);
            const ChecklistItem& item = walk.item(outputBitName(bit));
            QCOMPARE(item.status.state, StepState::Skipped);
            QCOMPARE(item.status.reason, QStringLiteral("выход выключен в карточке"));
        }
    }

    void aDeviceOfAnotherGenerationIsNamed_data()
    {
        QTest::addColumn<int>("cardGeneration");
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("mismatch");
        QTest::addColumn<QString>("notReceived");
        QTest::newRow("same") << 2 << QStringLiteral("20.14.0") << false << QString();
        QTest::newRow("not told") << 2 << QStringLiteral("Н/Д") << false << QString();
        QTest::newRow("newer card, older device")
            << 2 << QStringLiteral("20.12.0") << true << QStringLiteral("резервный");
        QTest::newRow("older card, newer device")
            << 0 << QStringLiteral("20.14.1") << true << QString();
    }
    void aDeviceOfAnotherGenerationIsNamed()
    {
        QFETCH(int, cardGeneration);
        QFETCH(QString, version);
        QFETCH(bool, mismatch);
        QFETCH(QString, notReceived);
        const auto found = generationMismatch(cardGeneration, version);
        QCOMPARE(found.has_value(), mismatch);
        if (!found)
            return;
        QVERIFY(found->warning().contains(version));
        if (notReceived.isEmpty())
            QVERIFY(found->notReceived.isEmpty() && !found->lost.isEmpty());
        else
            QVERIFY2(found->notReceived.join(QLatin1Char(' '))
                         .contains(notReceived, Qt::CaseInsensitive),
                     qPrintable(found->warning()));
    }
};

QTEST_GUILESS_MAIN(WalkTestTest)
#include "tst_walk_test.moc"
