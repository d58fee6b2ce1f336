/*
 * Checks how a card made for one firmware generation is compared with the version a device
 * reports. Each data row gives a generation, a change applied to a default card and a version; the
 * test then compares the two field lists and the warning text built from them.
 */
#include "commissioning/GenerationMismatch.h"
#include "data/Text1251.h"

#include <QTest>

#include <functional>

using namespace k5t;

using CardChange = std::function<void(Card&)>;
// Lets QTest carry the function in a data column and QFETCH take it out again.
Q_DECLARE_METATYPE(CardChange)

class GenerationMismatchTest : public QObject {
    Q_OBJECT

private slots:
    // The warning names a field only when this card holds something in it: what the card leaves
    // empty is neither missed by the device nor lost on it.
    void onlyTheFieldsTheCardUsesAreNamed_data()
    {
        QTest::addColumn<int>("generation");
        QTest::addColumn<CardChange>("change");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QStringList>("notReceived");
        QTest::addColumn<QStringList>("lost");
        // Declared as CardChange because a row's value must have exactly the column's type. A bare
        // lambda has a type of its own, hence the explicit wrapping in the rows below.
        const CardChange nothing = [](Card&) {};
        QTest::newRow("newer card without a reserve console")
            << 2 << nothing << QStringLiteral("20.12.0") << QStringList() << QStringList();
        QTest::newRow("newer card with a reserve console")
            << 2 << CardChange([](Card& card) {
                   setFieldText(card.reserveAddress1, QStringLiteral("10.0.0.9"));
                   setFieldText(card.reservePort1, QStringLiteral("5002"));
               })
            << QStringLiteral("20.12.0")
            << QStringList{QStringLiteral("IP Адрес монитора (SIM1)"),
                           QStringLiteral("Порт монитора (SIM1)")}
            << QStringList();
        QTest::newRow("older card with nothing of the newer")
            << 0 << nothing << QStringLiteral("20.14.1") << QStringList() << QStringList();
        // Bit 8 of the option flags is the partitions switch; an older card that has it set would
        // lose it on the newer device.
        QTest::newRow("older card with partitions switched on")
            << 0 << CardChange([](Card& card) { card.optionFlags |= 1u << 8; })
            << QStringLiteral("20.14.1") << QStringList()
            << QStringList{QStringLiteral("Включить поддержку разделов")};
    }
    void onlyTheFieldsTheCardUsesAreNamed()
    {
        QFETCH(int, generation);
        QFETCH(CardChange, change);
        QFETCH(QString, version);
        QFETCH(QStringList, notReceived);
        QFETCH(QStringList, lost);
        Card card;
        card.firmwareVersion = static_cast<std::uint8_t>(generation);
        change(card);
        const auto found = generationMismatch(card, version);
        // A mismatch is reported even when both lists are empty, as in the rows that leave the
        // card unchanged.
        QVERIFY(found.has_value());
        QCOMPARE(found->notReceived, notReceived);
        QCOMPARE(found->lost, lost);
        const QString warning = found->warning();
        QVERIFY(warning.contains(version));
        // Each section of the warning appears exactly when its list has entries, so a reader never
        // meets an empty heading.
        QCOMPARE(warning.contains(QStringLiteral("УОО не получит")), !notReceived.isEmpty());
        QCOMPARE(warning.contains(QStringLiteral("УОО потеряет")), !lost.isEmpty());
        // Every field the generations differ in, used or not, stays known for the card's sake.
        const auto any = generationMismatch(generation, version);
        QVERIFY(any.has_value());
        // The overload without a card lists fields regardless of use. Strictly more is expected,
        // since every row leaves at least one differing field unused.
        QVERIFY(any->notReceived.size() + any->lost.size() > notReceived.size() + lost.size());
    }
};

QTEST_GUILESS_MAIN(GenerationMismatchTest)
#include "tst_generation_mismatch.moc"
