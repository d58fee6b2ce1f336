/*
 * Checks the card search against a handful of cards placed at the edges of the list. Slots are
 * counted from 0 and rows from 1, so the card in slot 10 is found as row 11, and 0 can stand for
 * no hit. A search leaves out the row it starts from, wraps past the last row and ignores case. It
 * can make its texts ahead, so a changed card has to reach it through invalidate() or a notice
 * from the database.
 */
#include "MainWindowFixture.h"

#include "data/Text1251.h"
#include "ui/main/CardSearch.h"

#include <QTest>

using namespace k5t;
using namespace k5t::test;

// The search alone, over a database in memory: where rows meet and where the list ends.
class CardSearchTest : public QObject {
    Q_OBJECT
private slots:
    void findsAtTheEdges_data();
    void findsAtTheEdges();
    void seesAChangedCardAfterInvalidate();
    void hearsChangesFromTheDatabase();
};

void CardSearchTest::findsAtTheEdges_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("expectedRow");  // 0: no hit
    QTest::newRow("last row") << "последний" << 1 << 9000;
    QTest::newRow("first row, wrapping from the last") << "первый" << 9000 << 1;
    QTest::newRow("first row from position 0") << "первый" << 0 << 1;
    // Row 1 has code 1 and card number A, so texts joined without a break would read 1a and give a
    // false hit.
    QTest::newRow("not across two cells") << "1a" << 0 << 0;
    QTest::newRow("not across two rows' SIM fields") << "XY" << 0 << 0;
    QTest::newRow("SIM field of row 2") << "Y2" << 0 << 2;
    // The start row is left out: the word stands only in row 5, so a search from 5 finds nothing.
    QTest::newRow("only in the position row") << "только" << 5 << 0;
}

void CardSearchTest::findsAtTheEdges()
{
    QFETCH(QString, text);
    QFETCH(int, position);
    CardDatabase database(QStringLiteral("unused.K5T"));
    *database.cardInSlot(0) = usedCard(1, "A", "первый я");
    setFieldText(database.cardInSlot(0)->simId1, QStringLiteral("X"));
    *database.cardInSlot(1) = usedCard(2, "B", "аб");
    setFieldText(database.cardInSlot(1)->simPhone1, QStringLiteral("Y2"));
    *database.cardInSlot(4) = usedCard(5, "E", "только здесь");
    *database.cardInSlot(8999) = usedCard(9000, "Z", "ПОСЛЕДНИЙ");
    CardSearch search(database);
    QTEST(search.findNext(text, position).value_or(0), "expectedRow");
    // Texts made ahead, in steps, find the same.
    CardSearch prepared(database);
    int steps = 1;
    while (!prepared.prepareTexts(1000))
        ++steps;
    // Nine calls of 1000 cover the 9000 slots: eight return false, and the ninth returns true as
    // it finishes the last slot.
    QCOMPARE(steps, 9);
    QVERIFY(prepared.isPrepared());
    QTEST(prepared.findNext(text, position).value_or(0), "expectedRow");
}

void CardSearchTest::seesAChangedCardAfterInvalidate()
{
    CardDatabase database(QStringLiteral("unused.K5T"));
    *database.cardInSlot(10) = usedCard(11, "K", "старое");
    CardSearch search(database);
    QVERIFY(search.prepareTexts(kSlotCount));
    QCOMPARE(search.findNext(QStringLiteral("старое"), 0).value_or(0), 11);
    setFieldText(database.cardInSlot(10)->objectName, QStringLiteral("новое"));
    search.invalidate(10);
    // One changed slot is enough for the whole search to count as unprepared, yet findNext() below
    // still works.
    QVERIFY(!search.isPrepared());
    QCOMPARE(search.findNext(QStringLiteral("старое"), 0).value_or(0), 0);
    QCOMPARE(search.findNext(QStringLiteral("НОВОЕ"), 0).value_or(0), 11);
}

// Writers tell the database, not the search: a stored, cleared or edited card is searched anew.
void CardSearchTest::hearsChangesFromTheDatabase()
{
    CardDatabase database(QStringLiteral("unused.K5T"));
    *database.cardInSlot(10) = usedCard(11, "K", "старое");
    CardSearch search(database);
    QCOMPARE(search.findNext(QStringLiteral("старое"), 0).value_or(0), 11);
    database.store(20, usedCard(21, "L", "новое"));
    QCOMPARE(search.findNext(QStringLiteral("новое"), 0).value_or(0), 21);
    database.clear(10);
    QCOMPARE(search.findNext(QStringLiteral("старое"), 0).value_or(0), 0);
    setFieldText(database.cardInSlot(20)->objectName, QStringLiteral("третье"));
    // A write through cardInSlot() is followed by this call, while store() and clear() above need
    // no further notice.
    database.notifyChanged(20);
    QCOMPARE(search.findNext(QStringLiteral("третье"), 0).value_or(0), 21);
}

QTEST_MAIN(CardSearchTest)
#include "CardSearchTest.moc"
