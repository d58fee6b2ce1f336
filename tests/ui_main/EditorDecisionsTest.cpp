// The editor's rules as decisions, without a window: each row is what the user has chosen and
// what the rule makes of it.
#include "ui/main/EditorDecisions.h"
#include "ui/main/ProfileTexts.h"

#include <QTest>

using namespace k5t;

// Makes LoopChoice known to Qt's meta-type system, which addColumn() and QFETCH use to store and
// fetch it. The macro has to stand at global scope.
Q_DECLARE_METATYPE(k5t::LoopChoice)

namespace {

// Stands for the rule functions in the data table, so that one test body can run them all.
// Partition support has two values because its function takes an extra bool.
enum class LoopRule {
    TypeChosen,
    FirstPartitionChosen,
    SecondPartitionChosen,
    SupportOff,
    SupportOn
};

LoopChoice apply(LoopRule rule, LoopChoice choice)
{
    switch (rule) {
    case LoopRule::TypeChosen: return afterLoopTypeChosen(choice);
    case LoopRule::FirstPartitionChosen: return afterFirstPartitionChosen(choice);
    case LoopRule::SecondPartitionChosen: return afterSecondPartitionChosen(choice);
    case LoopRule::SupportOff: return afterPartitionSupportChanged(choice, false);
    case LoopRule::SupportOn: return afterPartitionSupportChanged(choice, true);
    }
    // Reached only if rule holds a value outside the enumeration; the choice then comes back
    // unchanged.
    return choice;
}

}  // namespace

// Comes after the enum is defined and outside the unnamed namespace, where the type's name can
// still be seen.
Q_DECLARE_METATYPE(LoopRule)

class EditorDecisionsTest : public QObject {
    Q_OBJECT
private slots:
    void loopRules_data();
    void loopRules();
    void entryDelayOnlyForEntryLoop();
    void generationDecidesPartitionsAndReserve();
    void smsEnabling();
    void profileDescriptionFollowsPage();
};

void EditorDecisionsTest::loopRules_data()
{
    QTest::addColumn<LoopRule>("rule");
    QTest::addColumn<LoopChoice>("before");  // first loop, second loop, their partitions
    QTest::addColumn<LoopChoice>("after");
    // Loop items: 0 off, 1 guard, 4 entry (first) or separator (second), 5 pass-through.
    QTest::newRow("entry loop goes to partition 0")
        << LoopRule::TypeChosen << LoopChoice{4, 1, 3, 2} << LoopChoice{4, 1, 0, 2};
    QTest::newRow("pass-through behind entry goes to partition 0")
        << LoopRule::TypeChosen << LoopChoice{4, 5, 3, 2} << LoopChoice{4, 5, 0, 0};
    QTest::newRow("separator behind entry goes to partition 0")
        << LoopRule::TypeChosen << LoopChoice{4, 4, 1, 1} << LoopChoice{4, 4, 0, 0};
    // Only the second loop's type changes, from 5 to 0. Its partition 2 stays, because a loop that
    // is off is not forced into partition 0.
    QTest::newRow("pass-through without entry loop is switched off")
        << LoopRule::TypeChosen << LoopChoice{1, 5, 3, 2} << LoopChoice{1, 0, 3, 2};
    QTest::newRow("separator without entry loop is switched off")
        << LoopRule::TypeChosen << LoopChoice{2, 4, 0, 1} << LoopChoice{2, 0, 0, 1};
    QTest::newRow("plain loops keep their partitions")
        << LoopRule::TypeChosen << LoopChoice{1, 2, 3, 2} << LoopChoice{1, 2, 3, 2};
    // The user has just picked partition 2 for an entry loop and the rule puts back 0; the next
    // row makes the same pick for a guard loop and keeps it.
    QTest::newRow("entry loop's partition stays 0")
        << LoopRule::FirstPartitionChosen << LoopChoice{4, 0, 2, 0} << LoopChoice{4, 0, 0, 0};
    QTest::newRow("guard loop's partition may change")
        << LoopRule::FirstPartitionChosen << LoopChoice{1, 0, 2, 0} << LoopChoice{1, 0, 2, 0};
    QTest::newRow("pass-through loop's partition stays 0")
        << LoopRule::SecondPartitionChosen << LoopChoice{4, 5, 0, 3} << LoopChoice{4, 5, 0, 0};
    QTest::newRow("second guard loop's partition may change")
        << LoopRule::SecondPartitionChosen << LoopChoice{4, 1, 0, 3} << LoopChoice{4, 1, 0, 3};
    // Turning support off sets partitions 3 and 2 to 0 but leaves the loop types 1 and 2 alone.
    QTest::newRow("without support every loop is in partition 0")
        << LoopRule::SupportOff << LoopChoice{1, 2, 3, 2} << LoopChoice{1, 2, 0, 0};
    QTest::newRow("with support partitions are kept")
        << LoopRule::SupportOn << LoopChoice{1, 2, 3, 2} << LoopChoice{1, 2, 3, 2};
}

void EditorDecisionsTest::loopRules()
{
    QFETCH(LoopRule, rule);
    QFETCH(LoopChoice, before);
    QFETCH(LoopChoice, after);
    const LoopChoice result = apply(rule, before);
    // Compared field by field, so that a failure names the field that differs.
    QCOMPARE(result.firstLoop, after.firstLoop);
    QCOMPARE(result.secondLoop, after.secondLoop);
    QCOMPARE(result.firstPartition, after.firstPartition);
    QCOMPARE(result.secondPartition, after.secondPartition);
}

void EditorDecisionsTest::entryDelayOnlyForEntryLoop()
{
    // Starts at -1, the index a QComboBox gives when nothing is chosen; of the seven values only 4
    // enables the delay.
    for (int item = -1; item <= 5; ++item)
        QCOMPARE(entryDelayEnabled(item), item == 4);
}

void EditorDecisionsTest::generationDecidesPartitionsAndReserve()
{
    struct Row {
        int generation;
        bool partitions;
        bool reserve;
    };
    // The values -1 and 3 lie just outside the range 0 to 2 and show neither the partition
    // controls nor the reserve sheet, as 0 does.
    for (const Row& row : {Row{0, false, false}, Row{1, true, false}, Row{2, false, true},
                           Row{-1, false, false}, Row{3, false, false}}) {
        const GenerationView view = generationView(row.generation);
        QCOMPARE(view.partitionControlsShown, row.partitions);
        QCOMPARE(view.reserveSheetShown, row.reserve);
    }
}

void EditorDecisionsTest::smsEnabling()
{
    QCOMPARE(smsControlsEnabled(false, false), (SmsControlsEnabled{false, false, false}));
    // The first two results each follow their own argument; the third is on as soon as either
    // argument is true.
    QCOMPARE(smsControlsEnabled(true, false), (SmsControlsEnabled{true, false, true}));
    QCOMPARE(smsControlsEnabled(false, true), (SmsControlsEnabled{false, true, true}));
    QCOMPARE(smsControlsEnabled(true, true), (SmsControlsEnabled{true, true, true}));
}

void EditorDecisionsTest::profileDescriptionFollowsPage()
{
    // Out1 and Out2 share the output profiles; the buzzer page has its own list.
    for (int item = 0; item < kOutputProfileCount; ++item) {
        QCOMPARE(profileDescription(0, item), outputProfileText(item));
        QCOMPARE(profileDescription(2, item), outputProfileText(item));
    }
    for (int item = 0; item < kBuzzerProfileCount; ++item)
        QCOMPARE(profileDescription(1, item), buzzerProfileText(item));
    // If both lists gave the same text, the loops above could not tell which list a page uses.
    QVERIFY(profileDescription(1, 0) != profileDescription(0, 0));
}

// No application object is created, so nothing called from these tests may need a widget.
QTEST_APPLESS_MAIN(EditorDecisionsTest)
#include "EditorDecisionsTest.moc"
