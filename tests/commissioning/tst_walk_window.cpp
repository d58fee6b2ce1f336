// «Пусконаладка УОО» in the walk test, on emulated devices in real time: the output held on is
// answered by Enter on the focused default button, «Ожидается:» lists only what is still awaited,
// and a key the card does not hold is bound with one click and counted.
#include "FlowBench.h"
#include "common/ScriptedMessageService.h"
#include "ui/commissioning/CommissioningWindow.h"
#include "ui/commissioning/ReportPreview.h"
#include "ui/common/DialogRunner.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace k5t;
using namespace k5t::test;

namespace {

class NoDialogs final : public DialogRunner {
public:
    int run(QDialog&) override { return QDialog::Rejected; }
};

// The window over the flow bench, with a key binder that binds as the key dialog would: the key
// in the card's first free place, under subscriber 3.
struct WalkWindow {
    FlowBench bench;
    ScriptedMessageService messages;
    NoDialogs dialogs;
    ReportPreview preview{dialogs, messages};
    CommissioningWindow window{bench.flow(), bench.records, preview, bench.clock};
    int binds = 0;

    explicit WalkWindow(int generation)
    {
        Card card = bench.database.card(kFlowSlot);
        card.firmwareVersion = static_cast<std::uint8_t>(generation);
        bench.database.store(kFlowSlot, card);
        if (generation != 2) {
            bench.programming.setFirmwareVersion({20, 12, 0});
            bench.programming.setStoredImage(sampleDeviceImage(generation));
        }
        window.setKeyBinder([this](const KeyCode& code) {
            ++binds;
            Card bound = bench.database.card(kFlowSlot);
            bound.keys[0] = {1, 3, code, 0};
            bench.database.store(kFlowSlot, bound);
            return true;
        });
        window.show();
    }
    CommissioningFlow& flow() { return window.flow(); }
    QPushButton& button(const char* name)
    {
        return *window.findChild<QPushButton*>(QString::fromLatin1(name));
    }
    QString question() const
    {
        return window.findChild<QLabel*>(QStringLiteral("flowQuestion"))->text();
    }
};

}  // namespace

class WalkWindowTest : public QObject {
    Q_OBJECT

private slots:
    // Enter answers the output held on, one key press each; the question names it, and when
    // only the loops are left, «Ожидается:» lists them alone.
    void enterAnswersTheOutputHeldOn()
    {
        WalkWindow walk(2);
        QVERIFY(QTest::qWaitForWindowExposed(&walk.window));
        walkUpToTheWalkTest(walk.flow());
        QTRY_VERIFY_WITH_TIMEOUT(walk.button("worksButton").isVisible(), 5000);
        QVERIFY(walk.button("worksButton").isDefault());
        QVERIFY(walk.button("worksButton").hasFocus());
        QVERIFY(walk.question().startsWith(QStringLiteral("Реле 1 включено. Работает?")));
        QVERIFY(walk.question().contains(QStringLiteral("Ожидается: Шлейф 1")));
        int presses = 0;
        while (
            presses < 10
            && QTest::qWaitFor([&walk] { return walk.button("worksButton").isVisible(); }, 4000)) {
            QTest::keyClick(&walk.window, Qt::Key_Return);
            ++presses;
        }
        QCOMPARE(presses, 6);  // five outputs and SIM 2
        QVERIFY(walk.flow().isRunning());
        QCOMPARE(walk.bench.control.outputs(), std::uint8_t{0});
        QVERIFY(walk.question().startsWith(QStringLiteral("Ожидается: Шлейф 1")));
        for (const int loop : {1, 2}) {
            walk.bench.control.setLoopOhms(loop, 65535);
            QTRY_VERIFY_WITH_TIMEOUT(walk.question().contains(QStringLiteral("верните шлейф")),
                                     5000);
            walk.bench.control.setLoopOhms(loop, 4700);
            QTRY_VERIFY_WITH_TIMEOUT(
                !walk.question().contains(QStringLiteral("Шлейф %1").arg(loop)), 5000);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!walk.flow().isRunning(), 10000);
        QCOMPARE(walk.question(), QString());
        QCOMPARE(stateOf(walk.flow(), CommissioningStep::WalkTest), StepState::Passed);
        QCOMPARE(stateOf(walk.flow(), CommissioningStep::Finish), StepState::Passed);
    }

    // A foreign key fails at once under its code; «Привязать к карточке…» binds it where the
    // card's generation binds keys, and the walk test then counts its touch.
    void aForeignKeyIsBoundWithOneClick()
    {
        WalkWindow walk(1);
        walkUpToTheWalkTest(walk.flow());
        QVERIFY(walk.button("bindKeyButton").isHidden());
        const OneWireId stranger{0x01, 0x11, 0x22, 0x33, 0x44, 0x00, 0x00, 0x77};
        walk.bench.control.touchKey(stranger);
        QTRY_VERIFY_WITH_TIMEOUT(walk.button("bindKeyButton").isVisible(), 5000);
        QVERIFY(checklistItem(walk.flow(), QStringLiteral("Ключ ")) != nullptr);
        QTest::mouseClick(&walk.button("bindKeyButton"), Qt::LeftButton);
        QCOMPARE(walk.binds, 1);
        QVERIFY(walk.button("bindKeyButton").isHidden());
        QVERIFY(checklistItem(walk.flow(), QStringLiteral("Ключ ")) == nullptr);
        QCOMPARE(checklistItem(walk.flow(), QStringLiteral("Абонент 3"))->status.state,
                 StepState::Passed);
        walk.flow().shutDown();
        QCOMPARE(walk.bench.control.outputs(), std::uint8_t{0});
    }
};

QTEST_MAIN(WalkWindowTest)
#include "tst_walk_window.moc"
