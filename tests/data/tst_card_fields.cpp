#include "CardFixtures.h"
#include "data/CardFields.h"
#include "data/CardJson.h"
#include "data/KeyCode.h"
#include "data/Text1251.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <set>

using namespace k5t;

namespace {

// The card's JSON as it was written out field by field before the field table: the table must
// give exactly this, since scripts read it.
template <typename T, std::size_t N>
QJsonArray numbers(const std::array<T, N>& values)
{
    QJsonArray array;
    for (const T value : values)
        array.append(static_cast<qint64>(value));
    return array;
}

QJsonObject keyToJson(const KeyEntry& entry)
{
    return QJsonObject{
        {QStringLiteral("state"), entry.state},
        {QStringLiteral("subscriber"), entry.subscriber},
        {QStringLiteral("code"), keyCodeTypedText(entry.code)},
        {QStringLiteral("entered"), dayDateToJson(entry.entered)},
    };
}

QJsonArray keysToJson(const Card& card)
{
    QJsonArray keys;
    for (const KeyEntry& entry : card.keys)
        keys.append(keyToJson(entry));
    return keys;
}

QJsonObject referenceJson(const Card& c)
{
    QJsonObject o;
    o[QStringLiteral("imageHeader")] = numbers(c.imageHeader);
    o[QStringLiteral("deviceCode")] = static_cast<qint64>(c.deviceCode);
    o[QStringLiteral("simPin1")] = fieldText(c.simPin1);
    o[QStringLiteral("simPin2")] = fieldText(c.simPin2);
    o[QStringLiteral("serverAddress1")] = fieldText(c.serverAddress1);
    o[QStringLiteral("serverAddress2")] = fieldText(c.serverAddress2);
    o[QStringLiteral("serverPort1")] = fieldText(c.serverPort1);
    o[QStringLiteral("serverPort2")] = fieldText(c.serverPort2);
    o[QStringLiteral("apn1")] = fieldText(c.apn1);
    o[QStringLiteral("apn2")] = fieldText(c.apn2);
    o[QStringLiteral("apnLogin1")] = fieldText(c.apnLogin1);
    o[QStringLiteral("apnLogin2")] = fieldText(c.apnLogin2);
    o[QStringLiteral("apnPassword1")] = fieldText(c.apnPassword1);
    o[QStringLiteral("apnPassword2")] = fieldText(c.apnPassword2);
    o[QStringLiteral("loopType")] = numbers(c.loopType);
    o[QStringLiteral("loopPartition")] = numbers(c.loopPartition);
    o[QStringLiteral("outputProfile")] = numbers(c.outputProfile);
    o[QStringLiteral("entryDelay")] = c.entryDelay;
    o[QStringLiteral("optionFlags")] = static_cast<qint64>(c.optionFlags);
    o[QStringLiteral("smsFlags")] = c.smsFlags;
    o[QStringLiteral("smsNumber1")] = fieldText(c.smsNumber1);
    o[QStringLiteral("smsNumber2")] = fieldText(c.smsNumber2);
    o[QStringLiteral("smsObjectName")] = fieldText(c.smsObjectName);
    o[QStringLiteral("updateServerAddress")] = fieldText(c.updateServerAddress);
    o[QStringLiteral("paramsServerPort")] = fieldText(c.paramsServerPort);
    o[QStringLiteral("updateServerPort")] = fieldText(c.updateServerPort);
    o[QStringLiteral("reserveAddress1")] = fieldText(c.reserveAddress1);
    o[QStringLiteral("reservePort1")] = fieldText(c.reservePort1);
    o[QStringLiteral("reserveAddress2")] = fieldText(c.reserveAddress2);
    o[QStringLiteral("reservePort2")] = fieldText(c.reservePort2);
    o[QStringLiteral("reserveFlags")] = c.reserveFlags;
    o[QStringLiteral("legacySlotIndex")] = static_cast<qint64>(c.legacySlotIndex);
    o[QStringLiteral("cardNumber")] = fieldText(c.cardNumber);
    o[QStringLiteral("objectName")] = fieldText(c.objectName);
    o[QStringLiteral("objectAddress")] = fieldText(c.objectAddress);
    o[QStringLiteral("remark")] = fieldText(c.remark);
    o[QStringLiteral("simPuk1")] = fieldText(c.simPuk1);
    o[QStringLiteral("simPhone1")] = fieldText(c.simPhone1);
    o[QStringLiteral("simId1")] = fieldText(c.simId1);
    o[QStringLiteral("changedAt")] = dayDateToJson(c.changedAt);
    o[QStringLiteral("programmedAt")] = dayDateToJson(c.programmedAt);
    o[QStringLiteral("progId")] = c.progId;
    o[QStringLiteral("prevProgId")] = c.prevProgId;
    o[QStringLiteral("simPuk2")] = fieldText(c.simPuk2);
    o[QStringLiteral("simPhone2")] = fieldText(c.simPhone2);
    o[QStringLiteral("simId2")] = fieldText(c.simId2);
    o[QStringLiteral("firmwareVersion")] = c.firmwareVersion;
    o[QStringLiteral("keys")] = keysToJson(c);
    return o;
}

// Bytes no field covers: the reserved ranges of the record.
const std::set<std::size_t>& reservedBytes()
{
    static const std::set<std::size_t> bytes = [] {
        std::set<std::size_t> reserved;
        const std::pair<std::size_t, std::size_t> ranges[] = {
            {347, 55}, {737, 1}, {799, 2}, {801, 1}, {898, 34}};
        for (const auto& [offset, width] : ranges)
            for (std::size_t i = 0; i < width; ++i)
                reserved.insert(offset + i);
        return reserved;
    }();
    return bytes;
}

}  // namespace

Q_DECLARE_METATYPE(k5t::Card)

class CardFieldsTest : public QObject {
    Q_OBJECT

private slots:
    void jsonIsUnchanged_data()
    {
        QTest::addColumn<Card>("card");
        QTest::newRow("sample card") << test::sampleCard();
        QTest::newRow("every byte different") << test::patternCard();
        QTest::newRow("empty slot") << Card{};
    }
    void jsonIsUnchanged()
    {
        QFETCH(Card, card);
        QCOMPARE(QJsonDocument(cardToJson(card)).toJson(),
                 QJsonDocument(referenceJson(card)).toJson());
    }

    void theTableCoversEveryFieldOnce()
    {
        std::set<std::size_t> covered;
        for (const CardField& field : cardFields())
            for (std::size_t i = 0; i < field.width; ++i)
                QVERIFY2(covered.insert(field.offset + i).second, field.name);
        for (std::size_t i = 0; i < kCardSize; ++i)
            QVERIFY2(covered.count(i) + reservedBytes().count(i) == 1,
                     qPrintable(QString::number(i)));
    }

    void everyPartLiesInsideItsField()
    {
        std::set<QString> names;
        for (const CardField& field : cardFields()) {
            for (const FieldPart& part : field.parts) {
                QVERIFY2(names.insert(part.name).second, qPrintable(part.name));
                QVERIFY(!part.label.isEmpty());
                QVERIFY(part.offset >= field.offset);
                QVERIFY(part.offset + part.width <= field.offset + field.width);
            }
        }
        QCOMPARE(cardFieldParts().size(), names.size());
    }

    void partsReadAsTheEditorShowsThem()
    {
        Card card = test::sampleCard();
        card.programmedAt = 0;
        QHash<QString, QString> text;
        for (const FieldPart* part : cardFieldParts())
            text[part->name] = partValue(*part, card).text;
        QCOMPARE(text[QStringLiteral("deviceCode")], QStringLiteral("1234567"));
        QCOMPARE(text[QStringLiteral("objectName")], QStringLiteral("Магазин «Ёлка»"));
        QCOMPARE(text[QStringLiteral("loopType[1]")], QStringLiteral("Проходной охранный шлейф"));
        QCOMPARE(text[QStringLiteral("outputProfile[0]")],
                 QStringLiteral("Изменение состояния охраны"));
        QCOMPARE(text[QStringLiteral("outputProfile[1]")], QStringLiteral("Вход/Выход (пульс)"));
        QCOMPARE(text[QStringLiteral("loopPartition[1]")], QStringLiteral("1"));
        QCOMPARE(text[QStringLiteral("optionFlags.bit8")], QStringLiteral("да"));
        QCOMPARE(text[QStringLiteral("optionFlags.bit1")], QStringLiteral("нет"));
        QCOMPARE(text[QStringLiteral("firmwareVersion")], QStringLiteral("20.14 и выше"));
        QCOMPARE(text[QStringLiteral("keys[0]")],
                 QStringLiteral("Абонент 1 (Ответственный): 151413121110"));
        QCOMPARE(text[QStringLiteral("keys[1]")], QStringLiteral("Свободно (252423222120)"));
        QCOMPARE(text[QStringLiteral("progId")], QStringLiteral("0000"));
        QCOMPARE(text[QStringLiteral("programmedAt")], QString());
    }
};

QTEST_GUILESS_MAIN(CardFieldsTest)
#include "tst_card_fields.moc"
