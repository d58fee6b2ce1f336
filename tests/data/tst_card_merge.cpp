/*
 * Checks the three-way merge of a card: a common base, their version and mine. The test cards
 * start from one checked card, and changed() applies "field=value" edits to copies of it.
 * mergeCards() returns a merged card that holds theirs wherever both sides changed a field
 * differently, with the list of those conflicts; withMineInConflicts() then writes mine over them.
 * The later tests cover what a plain field comparison would get wrong: the change date, an emptied
 * card, leftovers behind a text's end, and bytes outside the table.
 */
#include "CardFixtures.h"
#include "data/CardFieldSetting.h"
#include "data/CardMerge.h"

#include <QTest>

#include <algorithm>

using namespace k5t;

namespace {

// "field=value" pairs applied to a card as a script would apply them.
Card changed(Card card, const QStringList& changes)
{
    // The card came by value, so the caller's base stays as it was and can be used for both sides
    // and for the expected result.
    for (const QString& change : changes) {
        // Split at the first equals sign, so a value may contain further ones.
        const qsizetype equals = change.indexOf(QLatin1Char('='));
        const auto failure = setCardField(card, change.left(equals), change.mid(equals + 1));
        // A refused edit is a mistake in the test's own table. Aborting keeps it from passing as
        // an unchanged card.
        if (failure)
            qFatal("%s", qPrintable(*failure));
    }
    return card;
}

bool sameBytes(const Card& a, const Card& b)
{
    // The whole record is compared, spare bytes included, so a merge that disturbs something no
    // field names is caught as well.
    return std::ranges::equal(cardBytes(a), cardBytes(b));
}

QStringList names(const std::vector<const CardField*>& fields)
{
    QStringList list;
    for (const CardField* field : fields)
        list << QString::fromLatin1(field->name);
    return list;
}

}  // namespace

class TestCardMerge : public QObject {
    Q_OBJECT
private slots:
    void joinsFieldByField_data();
    void joinsFieldByField();
    void changeDateGoesWithWhatIsTaken();
    void anEmptiedCardMeetsAChange();
    void textsCompareUpToTheirEnd();
    void bytesOutsideTheTableFollowMine();
    void changedFieldsNameWhatDiffers();
};

void TestCardMerge::joinsFieldByField_data()
{
    // Each list holds edits to the same base. The last two columns therefore describe whole cards:
    // whatever they do not mention must equal the base.
    QTest::addColumn<QStringList>("theirs");
    QTest::addColumn<QStringList>("mine");
    QTest::addColumn<QStringList>("conflicts");
    // What the merge holds, and what it holds with mine written over the conflicts.
    QTest::addColumn<QStringList>("merged");
    QTest::addColumn<QStringList>("mineOver");

    const QStringList objectTheirs{QStringLiteral("objectName=Склад Петрова")};
    const QStringList remarkMine{QStringLiteral("remark=ключ у охраны")};
    QTest::newRow("different fields: both taken")
        << objectTheirs << remarkMine << QStringList{} << objectTheirs + remarkMine
        << objectTheirs + remarkMine;
    QTest::newRow("only theirs changed")
        << objectTheirs << QStringList{} << QStringList{} << objectTheirs << objectTheirs;
    QTest::newRow("only mine changed")
        << QStringList{} << remarkMine << QStringList{} << remarkMine << remarkMine;
    // Both sides differ from the base but agree with each other, so there is nothing to ask.
    QTest::newRow("the same change on both sides")
        << objectTheirs << objectTheirs << QStringList{} << objectTheirs << objectTheirs;
    const QStringList objectMine{QStringLiteral("objectName=Склад Иванова")};
    QTest::newRow("one field both ways: asked, the other's other field kept")
        << objectTheirs + QStringList{QStringLiteral("serverPort1=6100")} << objectMine + remarkMine
        << QStringList{QStringLiteral("objectName")}
        << objectTheirs + QStringList{QStringLiteral("serverPort1=6100")} + remarkMine
        << objectMine + QStringList{QStringLiteral("serverPort1=6100")} + remarkMine;
    // A field is the table's field: two parts of one field changed apart are one conflict.
    QTest::newRow("two parts of one field")
        << QStringList{QStringLiteral("loopType[0]=2")}
        << QStringList{QStringLiteral("loopType[1]=3")} << QStringList{QStringLiteral("loopType")}
        << QStringList{QStringLiteral("loopType[0]=2")}
        << QStringList{QStringLiteral("loopType[1]=3")};
    // Only deviceCode clashes, 1200 against 1300. Their entryDelay of 45 and my cleared bit 0,
    // which turns optionFlags from 0x0211 into 0x0210, stay in both results.
    QTest::newRow("every field of a number kind")
        << QStringList{QStringLiteral("deviceCode=1200"), QStringLiteral("entryDelay=45")}
        << QStringList{QStringLiteral("deviceCode=1300"), QStringLiteral("optionFlags.bit0=0")}
        << QStringList{QStringLiteral("deviceCode")}
        << QStringList{QStringLiteral("deviceCode=1200"), QStringLiteral("entryDelay=45"),
                       QStringLiteral("optionFlags.bit0=0")}
        << QStringList{QStringLiteral("deviceCode=1300"), QStringLiteral("entryDelay=45"),
                       QStringLiteral("optionFlags.bit0=0")};
}

void TestCardMerge::joinsFieldByField()
{
    QFETCH(QStringList, theirs);
    QFETCH(QStringList, mine);
    QFETCH(QStringList, conflicts);
    QFETCH(QStringList, merged);
    QFETCH(QStringList, mineOver);

    const Card base = test::checkedCard(1100, QStringLiteral("42"));
    const Card mineCard = changed(base, mine);
    const CardMerge merge = mergeCards(base, changed(base, theirs), mineCard);
    QCOMPARE(names(merge.conflicts), conflicts);
    QVERIFY(sameBytes(merge.merged, changed(base, merged)));
    // Conflicts are replaced as whole fields. With loopType {4, 5} in the base, theirs {2, 5} and
    // mine {4, 3}, the merge holds {2, 5} and this gives {4, 3}, never the mixture {2, 3}.
    QVERIFY(sameBytes(withMineInConflicts(merge, mineCard), changed(base, mineOver)));
}

void TestCardMerge::changeDateGoesWithWhatIsTaken()
{
    const Card base = test::checkedCard(1100, QStringLiteral("42"));
    Card theirs = changed(base, {QStringLiteral("remark=их")});
    theirs.changedAt = base.changedAt + 2;
    Card mine = changed(base, {QStringLiteral("objectName=моё")});
    mine.changedAt = base.changedAt + 1;
    const CardMerge merge = mergeCards(base, theirs, mine);
    // All three dates differ, yet that alone is no conflict: when both sides contribute a field,
    // the later date is taken, first theirs at +2, then mine at +3.
    QVERIFY(merge.conflicts.empty());
    QCOMPARE(merge.merged.changedAt, theirs.changedAt);
    mine.changedAt = base.changedAt + 3;
    QCOMPARE(mergeCards(base, theirs, mine).merged.changedAt, mine.changedAt);
    // Nothing of mine but its date is left: theirs stands as it is.
    Card same = theirs;
    same.changedAt = base.changedAt + 3;
    QVERIFY(sameBytes(mergeCards(base, theirs, same).merged, theirs));
    // Mine over a field both changed dates the card as mine.
    Card conflicting = changed(base, {QStringLiteral("remark=моё")});
    conflicting.changedAt = base.changedAt + 3;
    const CardMerge asked = mergeCards(base, theirs, conflicting);
    QCOMPARE(names(asked.conflicts), QStringList{QStringLiteral("remark")});
    // My date is later, but the merged card holds none of my changes yet, so it keeps their date
    // until mine is written over the conflict.
    QCOMPARE(asked.merged.changedAt, theirs.changedAt);
    QCOMPARE(withMineInConflicts(asked, conflicting).changedAt, conflicting.changedAt);
}

// A card emptied on one side and changed on the other is decided, not half kept.
void TestCardMerge::anEmptiedCardMeetsAChange()
{
    const Card base = test::checkedCard(1100, QStringLiteral("42"));
    Card theirs = changed(base, {QStringLiteral("objectName=их")});
    theirs.changedAt = base.changedAt + 1;
    const CardMerge merge = mergeCards(base, theirs, Card{});
    QVERIFY(names(merge.conflicts).contains(QStringLiteral("objectName")));
    // The date, settled silently in the other cases, is a conflict here because it decides whether
    // the slot is used at all. Until someone chooses, the merged card stays in use.
    QVERIFY(names(merge.conflicts).contains(QStringLiteral("changedAt")));
    QVERIFY(isCardUsed(merge.merged));
    // Choosing the emptied side must leave no byte behind, or traces of the old card would remain
    // in a free slot.
    QVERIFY(sameBytes(withMineInConflicts(merge, Card{}), Card{}));
}

// What lies after a text's zero byte is not the text: a card written by another program may
// leave anything there.
void TestCardMerge::textsCompareUpToTheirEnd()
{
    const Card base = test::checkedCard(1100, QStringLiteral("42"));
    Card theirs = base;
    // The base has an empty remark, so this byte lies behind the terminator. A comparison of raw
    // bytes would take it for their change and report a conflict with my new remark.
    theirs.remark.back() = 'x';
    const Card mine = changed(base, {QStringLiteral("remark=моё")});
    const CardMerge merge = mergeCards(base, theirs, mine);
    QVERIFY(merge.conflicts.empty());
    QCOMPARE(names(changedFields(base, theirs)), QStringList{});
    QCOMPARE(fieldText(merge.merged.remark), QStringLiteral("моё"));
}

void TestCardMerge::bytesOutsideTheTableFollowMine()
{
    const Card base = test::checkedCard(1100, QStringLiteral("42"));
    Card theirs = base;
    theirs.reserved898[0] = 7;
    theirs.reserved347[1] = 9;
    Card mine = base;
    mine.reserved898[0] = 8;
    const CardMerge merge = mergeCards(base, theirs, mine);
    QVERIFY(merge.conflicts.empty());
    // Both sides changed this byte, 7 against 8. No field names it, so nobody can be asked and
    // mine wins; the other byte changed only in theirs and is kept.
    QCOMPARE(merge.merged.reserved898[0], std::uint8_t{8});
    QCOMPARE(merge.merged.reserved347[1], std::uint8_t{9});
}

void TestCardMerge::changedFieldsNameWhatDiffers()
{
    const Card base = test::checkedCard(1100, QStringLiteral("42"));
    Card other =
        changed(base, {QStringLiteral("objectName=другой"), QStringLiteral("loopType[1]=0")});
    other.keys[2].state = 0;
    // The names follow the table's order, not the order of the edits, and keys appears once as a
    // whole. Key 2 starts with state 1 in the sample, so clearing it is a real change.
    QCOMPARE(names(changedFields(base, other)),
             (QStringList{QStringLiteral("loopType"), QStringLiteral("keys"),
                          QStringLiteral("objectName")}));
}

QTEST_GUILESS_MAIN(TestCardMerge)
#include "tst_card_merge.moc"
