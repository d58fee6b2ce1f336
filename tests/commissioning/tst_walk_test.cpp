#include "commissioning/GenerationMismatch.h"
#include "commissioning/WalkTestDriver.h"
#include "control/ControlLink.h"
#include "data/KeyCode.h"
#include "data/Text1251.h"
#include "emulator/ControlDevice.h"
#include "emulator/EmulatedD2xx.h"

#include <QTest>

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
    setFieldText(card.apn1, QStringLiteral("internet"));
    setFieldText(card.apn2, QStringLiteral("internet2"));
    card.keys[0] = {1, 1, keyCodeFromOneWireId(kBoundKey), 0};
    return card;
}

// The control link over the emulated device in virtual time, with the driver ticking every 10 ms.
struct Walk {
    VirtualClock clock;
    ControlDevice device{clock};
    EmulatedD2xx cable{clock};
    ControlLink link{cable, clock};
    Card card = walkCard();
    WalkTestDriver driver{link, card, 3, now()};

    Walk()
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
            (void)driver.tick(clock, now());
        }
    }
    const ChecklistItem& item(const QString& title) const
    {
        for (const ChecklistItem& item : driver.checklist().items()) {
            if (item.title == title)
                return item;
        }
        qFatal("no checklist item %s", qPrintable(title));
    }
};

}  // namespace

class WalkTestTest : public QObject {
    Q_OBJECT

private slots:
    // The installer opens and restores loop 1 and touches the key; the driver switches every
    // output on and off and SIM 2 in and out by itself; all ends off and confirmed.
    void everythingSeenPassesAndEndsWithTheOutputsOff()
    {
        Walk walk;
        walk.device.setLoopOhms(1, 4700);
        walk.runMs(3000);
        walk.device.setLoopOhms(1, 65535);
        walk.runMs(2000);
        walk.device.setLoopOhms(1, 4700);
        walk.device.touchKey(kBoundKey);
        walk.runMs(40000);
        QVERIFY(walk.driver.commandsDone());
        QVERIFY2(walk.driver.checklist().allPassed(),
                 qPrintable(walk.driver.checklist().waitingFor().join(QLatin1Char('\n'))));
        QCOMPARE(walk.item(QStringLiteral("Шлейф 1")).seen, QStringLiteral("4,7 кОм, обрыв"));
        QCOMPARE(walk.item(QStringLiteral("Шлейф 2")).status.state, StepState::Skipped);
        QCOMPARE(walk.item(QStringLiteral("Абонент 1: ") + keyTitle(kBoundKey)).status.state,
                 StepState::Passed);

        walk.driver.switchEverythingOff(walk.now());
        walk.runMs(3000);
        QVERIFY(walk.driver.everythingOffConfirmed());
        QCOMPARE(walk.device.outputs() & 0x1F, 0);
    }

    // What the installer did not do fails when the check ends; a key the card does not hold is
    // flagged at once.
    void whatWasNotSeenFails()
    {
        Walk walk;
        walk.device.setLoopOhms(1, 4700);  // never in alarm
        walk.runMs(2000);
        walk.device.touchKey(kStrangerKey);
        walk.runMs(3000);
        const ChecklistItem& stranger = walk.item(
            QStringLiteral("Ключ %1: не привязан к карточке").arg(keyTitle(kStrangerKey)));
        QCOMPARE(stranger.status.state, StepState::Failed);
        walk.driver.finish(walk.now());
        QCOMPARE(walk.item(QStringLiteral("Шлейф 1")).status.state, StepState::Failed);
        QCOMPARE(walk.item(QStringLiteral("Абонент 1: ") + keyTitle(kBoundKey)).status.reason,
                 QStringLiteral("не проверялся"));
        QVERIFY(!walk.driver.checklist().allPassed());
    }

    // A silent device confirms nothing: the switch-off is not reported as done.
    void aSilentDeviceConfirmsNothing()
    {
        Walk walk;
        walk.device.setSilent(true);
        walk.runMs(5000);
        walk.driver.switchEverythingOff(walk.now());
        walk.runMs(3000);
        QVERIFY(!walk.driver.everythingOffConfirmed());
        QVERIFY(walk.driver.session().outputs.size() == 1);  // only the switch-off was sent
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
