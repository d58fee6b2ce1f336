/*
 * Checks the card's field table against what relies on it: the JSON that scripts read, the cover
 * of the record's bytes, the names and ranges of the parts, and who may change them. For the
 * fields listed by hand, the expected JSON is read from the struct's own members, so a wrong
 * offset or kind in the table shows as a difference. The other tests walk cardFields() and its
 * parts, with reservedBytes() standing for the bytes that belong to no field. A value from
 * valueToSet() goes in through setCardField() and must come back through partValue().
 */
#include "CardFixtures.h"
#include "data/CardFieldSetting.h"
#include "data/CardFields.h"
#include "data/CardJson.h"
#include "data/KeyCode.h"
#include "data/ReadBackFields.h"
#include "data/Text1251.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <algorithm>
#include <cstring>
#include <set>

using namespace k5t;

namespace {

// The card's JSON as it was written out field by field before the field table: the table must
// give exactly this, since scripts read it. A field added since reads as any field of its kind.
template <typename T, std::size_t N>
QJsonArray numbers(const std::array<T, N>& values)
{
    QJsonArray array;
    // Widening to qint64 gives plain JSON numbers whatever T is. An unsigned 32-bit element would
    // otherwise convert equally well to several QJsonValue constructors, and the call would not
    // compile.
    for (const T value : values)
        array.append(static_cast<qint64>(value));
    return array;
}

QJsonObject keyToJson(const KeyEntry& entry)
{
    // The code goes out in its typed form, which runs from the last stored byte to the first:
    // bytes 10 11 12 13 14 15 read as "151413121110".
    return QJsonObject{
        {QStringLiteral("state"), entry.state},
        {QStringLiteral("subscriber"), entry.subscriber},
        {QStringLiteral("code"), keyCodeTypedText(entry.code)},
        {QStringLiteral("entered"), dayDateToJson(entry.entered)},
    };
}

QJsonArray keysToJson(const Card& card)
{
    // Free keys are written too, so a key's place in the array is its index in the card.
    QJsonArray keys;
    for (const KeyEntry& entry : card.keys)
        keys.append(keyToJson(entry));
    return keys;
}

// Builds the expected value from the record's raw bytes and the field's offset, width and kind. It
// serves fields that referenceJson() does not list by name, so it can only be as right as their
// table entries.
QJsonValue jsonOfItsKind(const CardField& field, const Card& card)
{
    const auto bytes = cardBytes(card).subspan(field.offset, field.width);
    switch (field.kind) {
    case FieldKind::Text:
        return fieldText(
            std::span<const char>(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    case FieldKind::Number: {
        qint64 value = 0;
        // The number is stored low byte first, so the loop starts at the last byte: 11 03 gives
        // 0x03, then 0x0311. The test i-- > 0 lets the unsigned index reach 0 without wrapping
        // inside the body.
        for (std::size_t i = bytes.size(); i-- > 0;)
            value = value << 8 | bytes[i];
        return value;
    }
    case FieldKind::Date: {
        double days = 0;
        // The bytes are copied because nothing here promises that the field's offset is aligned
        // for a double. Eight bytes are read whatever the width says, so a Date field has to be
        // eight bytes wide.
        std::memcpy(&days, bytes.data(), sizeof days);
        return dayDateToJson(days);
    }
    case FieldKind::NumberArray: {
        // Each byte becomes one array element, so this kind fits arrays of single-byte numbers
        // only.
        QJsonArray array;
        for (const std::uint8_t byte : bytes)
            array.append(qint64{byte});
        return array;
    }
    case FieldKind::Keys: return keysToJson(card);
    }
    // Reached only by a value outside the listed kinds. With no default label, a compiler can warn
    // when a new kind is left out of the switch.
    return {};
}

QJsonObject referenceJson(const Card& c)
{
    // QJsonObject keeps its keys sorted, so the order of these lines does not affect the
    // comparison. The names are spelled out on purpose: renaming a field in the table makes the
    // test fail.
    QJsonObject o;
    o[QStringLiteral("imageHeader")] = numbers(c.imageHeader);
    // An unsigned 32-bit value has no QJsonValue constructor of its own, and the cast settles
    // which one is used. Every such value fits in qint64.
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
    // Names already set above keep their hand-written value. If the table gave an old field
    // another kind, that value would still stand and the difference would show.
    for (const CardField& field : cardFields()) {
        if (!o.contains(QLatin1String(field.name)))
            o[QLatin1String(field.name)] = jsonOfItsKind(field, c);
    }
    return o;
}

// Bytes no field covers: the record's spare room.
const std::set<std::size_t>& reservedBytes()
{
    // Built on the first call and kept, since the coverage test asks for the set once per byte of
    // the card.
    static const std::set<std::size_t> bytes = [] {
        std::set<std::size_t> reserved;
        for (const auto& [offset, width] : kSpareRoom)
            for (std::size_t i = 0; i < width; ++i)
                reserved.insert(offset + i);
        return reserved;
    }();
    return bytes;
}

// A value `k5t-cli set` takes for `part`, different from what an empty card holds.
QString valueToSet(const FieldPart& part)
{
    switch (part.kind) {
    case PartKind::Text: return QStringLiteral("Ж%1").arg(part.offset);  // fits a PIN's four
    // The last index of the list, as an empty card holds 0. The list needs at least two items for
    // the value to differ.
    case PartKind::Item: return QString::number(part.items.size() - 1);
    case PartKind::Flag: return QStringLiteral("1");
    case PartKind::Generation:
    case PartKind::Number: return QStringLiteral("1");
    case PartKind::Hex16:
    case PartKind::Date:
    case PartKind::Key: break;
    }
    // An empty value is enough for a program-owned part, where the test expects a refusal and
    // compares nothing. A part of these kinds that scripts may set needs a real value here.
    return {};
}

}  // namespace

// Makes Card known to Qt's type system, through which addColumn and QFETCH store and fetch a row's
// card. The macro has to stand outside any namespace, hence the full name.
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
        // Compared as written text, which is what a script receives.
        QCOMPARE(QJsonDocument(cardToJson(card)).toJson(),
                 QJsonDocument(referenceJson(card)).toJson());
    }

    void theTableCoversEveryFieldOnce()
    {
        // insert() reports false for a byte already taken, so two overlapping fields fail at the
        // first shared byte, under the name of the later one.
        std::set<std::size_t> covered;
        for (const CardField& field : cardFields())
            for (std::size_t i = 0; i < field.width; ++i)
                QVERIFY2(covered.insert(field.offset + i).second, field.name);
        // The sum must be exactly 1: 0 means a byte that neither the table nor the spare room
        // names, 2 means a byte that both claim.
        for (std::size_t i = 0; i < kCardSize; ++i)
            QVERIFY2(covered.count(i) + reservedBytes().count(i) == 1,
                     qPrintable(QString::number(i)));
    }

    void everyPartLiesInsideItsField()
    {
        // Names must be unique over the whole card, not just within a field, because
        // setCardField() is given a part's name alone.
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

    // The device keeps the bytes of the card that its image copies, and tells apart its card
    // number, its generation and its image's CRC, which programming stamps as `progId`; the
    // header's bytes are the read-back record's own. Nothing else of a card reaches a device.
    void theTableKnowsWhatTheDeviceKeeps()
    {
        const std::set<QString> toldApart{"imageHeader", "cardNumber", "firmwareVersion", "progId"};
        for (const CardField& field : cardFields()) {
            // The end is exclusive, and a field has to lie wholly within the range: one that
            // straddles either edge does not count as copied.
            const bool copied = field.offset >= ReadBackOffset::CardFieldsBegin
                                && field.offset + field.width <= ReadBackOffset::CardFieldsEnd;
            QVERIFY2(field.inImage == (copied || toldApart.count(QLatin1String(field.name)) == 1),
                     field.name);
        }
    }

    // What no control shows is the program's own, and so are the programming identifiers that
    // the editor shows but nobody types; the rest a script may set, each part as it reads.
    void everyPartIsSetByScriptsOrOwnedByTheProgram()
    {
        const std::set<QString> ownedThoughShown{"progId", "prevProgId"};
        for (const CardField& field : cardFields()) {
            const bool shown =
                std::any_of(field.parts.begin(), field.parts.end(),
                            [](const FieldPart& p) { return p.control != CardControl::None; });
            QVERIFY2(field.programOwned
                         == (!shown || ownedThoughShown.count(QLatin1String(field.name)) == 1),
                     field.name);
            for (const FieldPart& part : field.parts) {
                // A fresh card for each part, so that the JSON comparison below sees this part's
                // change and no earlier one.
                Card card{};
                const std::optional<QString> refused =
                    setCardField(card, part.name, valueToSet(part));
                if (field.programOwned) {
                    // The refusal must give its reason, that the field does not change; a
                    // complaint about the value would not do.
                    QVERIFY2(refused && refused->contains(QStringLiteral("не меняется")),
                             qPrintable(part.name));
                    continue;
                }
                QVERIFY2(!refused, qPrintable(part.name + QStringLiteral(": ")
                                              + refused.value_or(QString())));
                // A text is compared as shown, the other kinds by their raw form: a flag set with
                // "1" is shown as "да", which is not what was typed.
                const FieldValue value = partValue(part, card);
                const QString read =
                    part.kind == PartKind::Text ? value.text : QString::fromLatin1(value.raw);
                QVERIFY2(read == valueToSet(part),
                         qPrintable(part.name + QStringLiteral(": ") + read));
                // Reading back through the same part would not notice a part filed under the wrong
                // field. The JSON of the field that owns it must change as well.
                QVERIFY2(cardToJson(card).value(QLatin1String(field.name))
                             != cardToJson(Card{}).value(QLatin1String(field.name)),
                         qPrintable(part.name));
            }
        }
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
        // The sample's optionFlags are 0x0311, that is bits 0, 4, 8 and 9, so bit 8 reads as yes
        // and bit 1 as no.
        QCOMPARE(text[QStringLiteral("optionFlags.bit8")], QStringLiteral("да"));
        QCOMPARE(text[QStringLiteral("optionFlags.bit1")], QStringLiteral("нет"));
        QCOMPARE(text[QStringLiteral("firmwareVersion")], QStringLiteral("20.14 и выше"));
        // Key 0 has state 1, subscriber 1 and bytes 0x10 to 0x15, shown last byte first. Key 1 has
        // state 0: it reads as free, yet its code 0x20 to 0x25 is still shown.
        QCOMPARE(text[QStringLiteral("keys[0]")],
                 QStringLiteral("Абонент 1 (Ответственный): 151413121110"));
        QCOMPARE(text[QStringLiteral("keys[1]")], QStringLiteral("Свободно (252423222120)"));
        QCOMPARE(text[QStringLiteral("progId")], QStringLiteral("0000"));
        QCOMPARE(text[QStringLiteral("programmedAt")], QString());
    }
};

// The test class is defined in a source file, so its moc output has to be included here, after the
// class.
QTEST_GUILESS_MAIN(CardFieldsTest)
#include "tst_card_fields.moc"
