/*
 * Describes a card as a table of fields, each with its place, width, kind and the parts shown to
 * the user, and decodes card bytes by that table. Small builder functions assemble the rows in
 * buildTable; cardFields() builds the table once and cardFieldParts() keeps pointers into it.
 * fieldJson reads a whole field, while the two partValue overloads read one part from a card or
 * from a device's read-back record. Both overloads decode through readPart, so the two sources
 * give values of the same form.
 */
#include "CardFields.h"

#include "CardJson.h"
#include "DayDate.h"
#include "FirmwareGeneration.h"
#include "KeyCode.h"
#include "KeyEntryText.h"
#include "ReadBackFields.h"
#include "Text1251.h"

#include <QJsonArray>
#include <QJsonObject>

#include <array>
#include <cstring>

namespace k5t {

namespace {

// clang-format off
constexpr std::array<const char*, 5> kLoop1Items{
    "Отключен", "Охранный шлейф", "Пожарный шлейф", "Шлейф КТС", "Входной охранный шлейф"};
// The position in a list is the number stored in the card, so entries must not be moved or
// removed. The dashes hold place 4, which keeps the last entry at 5; in the list above, place 4 is
// a real choice.
constexpr std::array<const char*, 6> kLoop2Items{
    "Отключен", "Охранный шлейф", "Пожарный шлейф", "Шлейф КТС", "---------------------------",
    "Проходной охранный шлейф"};
// These ten positions are stored numbers too, 0 to 9. A new entry belongs at the end, and
// setCardField then accepts its index without further change, as it takes the limit from the
// list's size.
constexpr std::array<const char*, 10> kOutputItems{
    "Выключен", "Тревога (Свет)", "Тревога (Звук)", "Пожар (Свет)", "Пожар (Звук)",
    "Тревога + Пожар (Свет)", "Тревога + Пожар (Звук)", "Изменение состояния охраны", "КТС свет",
    "КТС звук"};
constexpr std::array<const char*, 3> kBuzzerItems{
    "Выключен", "Вход/Выход (моно)", "Вход/Выход (пульс)"};
// clang-format on

constexpr int kRecordCardNumber = int(ReadBackOffset::CardNumber);
constexpr int kRecordKeyCodes = int(ReadBackOffset::KeyCodes);
// A card keeps the code inside a larger KeyEntry, while the read-back record holds codes alone, so
// both the place and the width of the code are needed.
constexpr std::size_t kKeyCodeInEntry = offsetof(KeyEntry, code);
constexpr std::size_t kKeyCodeWidth = sizeof(KeyEntry::code);

// These bytes of a card are the image's own bytes at the same offsets.
constexpr bool inImageBody(std::size_t offset)
{
    // The range is half open: the byte at CardFieldsEnd is already outside.
    return offset >= ReadBackOffset::CardFieldsBegin && offset < ReadBackOffset::CardFieldsEnd;
}

// The label is a borrowed pointer and has to live until part() has copied it.
struct PartShown {
    const char* label;
    CardControl control;
};

// Name and label are copied into strings here, so callers may pass pointers into byte arrays that
// die soon after. A part starting in the image body has the same offset in the record as in the
// card; elsewhere it gets -1, meaning not in the record, unless the caller sets a place. The mask
// and the item list start empty and are filled in by flags() and elements().
FieldPart part(const char* name, PartKind kind, std::size_t offset, std::size_t width,
               PartShown shown, int firstGeneration = 0)
{
    return FieldPart{QString::fromUtf8(name),
                     QString::fromUtf8(shown.label),
                     shown.control,
                     kind,
                     offset,
                     width,
                     0,
                     {},
                     inImageBody(offset) ? int(offset) : -1,
                     firstGeneration};
}

CardField tableRow(const char* name, FieldKind kind, std::size_t offset, std::size_t width)
{
    CardField made{name, kind, offset, width, {}};
    // Only the offset of the first byte is tested, so a field must not straddle the edge of the
    // image body.
    made.inImage = inImageBody(offset);
    return made;
}

// The single part carries the field's own name. setWholeField relies on this to give a key such as
// "entryDelay" the checks of its part.
CardField whole(const char* name, FieldKind fieldKind, PartKind partKind, std::size_t offset,
                std::size_t width, PartShown shown, int firstGeneration = 0)
{
    CardField made = tableRow(name, fieldKind, offset, width);
    made.parts.push_back(part(name, partKind, offset, width, shown, firstGeneration));
    return made;
}

// A field the device gives back though the image does not hold the card's bytes of it.
CardField toldByDevice(CardField made)
{
    // This marks the field alone. The part's recordOffset is not touched, so a value that sits
    // elsewhere in the record needs its place set separately, as buildTable does for cardNumber.
    made.inImage = true;
    return made;
}

CardField ownedByProgram(CardField made)
{
    // setCardField refuses a field marked so, and its parts with it.
    made.programOwned = true;
    return made;
}

// Nobody sees these bytes, so nobody but the program writes them.
CardField hidden(const char* name, FieldKind kind, std::size_t offset, std::size_t width)
{
    // The row has no parts, so cardFieldParts() does not list it, though fieldJson can still read
    // it.
    return ownedByProgram(tableRow(name, kind, offset, width));
}

struct ElementPart {
    PartShown shown;
    std::span<const char* const> items;
};

// Builds a field of one-byte elements, so its width equals the number of elements. The second
// element of loopType becomes "loopType[1]" at offset + 1. An element with a list of items is an
// Item, limited to that list; one without is a Number from 0 to 255.
CardField elements(const char* name, std::size_t offset,
                   std::initializer_list<ElementPart> elementParts, int firstGeneration = 0)
{
    CardField made = tableRow(name, FieldKind::NumberArray, offset, elementParts.size());
    std::size_t i = 0;
    for (const ElementPart& element : elementParts) {
        const QByteArray partName =
            QByteArray(name) + '[' + QByteArray::number(qulonglong(i)) + ']';
        FieldPart p =
            part(partName.constData(), element.items.empty() ? PartKind::Number : PartKind::Item,
                 offset + i, 1, element.shown, firstGeneration);
        p.items = element.items;
        made.parts.push_back(std::move(p));
        ++i;
    }
    return made;
}

// Bits count from the lowest of the field's little-endian number, so bit 8 is the lowest bit of
// the second byte.
struct BitPart {
    int bit;
    PartShown shown;
    int firstGeneration = 0;
};

// Each part covers the whole field, and the mask alone tells the parts apart. Bits without a part,
// such as 6 and 7 of optionFlags, still belong to the field's number, and setFlag preserves them.
CardField flags(const char* name, std::size_t offset, std::size_t width,
                std::initializer_list<BitPart> bits, int firstGeneration = 0)
{
    CardField made = tableRow(name, FieldKind::Number, offset, width);
    for (const BitPart& bit : bits) {
        const QByteArray partName = QByteArray(name) + ".bit" + QByteArray::number(bit.bit);
        // The stricter limit wins: bit 8 of optionFlags asks for generation 1 in a field open to
        // 0, while the bits of reserveFlags state nothing and take 2 from the field.
        FieldPart p = part(partName.constData(), PartKind::Flag, offset, width, bit.shown,
                           std::max(firstGeneration, bit.firstGeneration));
        // The mask has 32 bits, so `bit` must stay below 32.
        p.mask = std::uint32_t{1} << bit.bit;
        made.parts.push_back(std::move(p));
    }
    return made;
}

CardField keys()
{
    CardField made =
        ownedByProgram(tableRow("keys", FieldKind::Keys, offsetof(Card, keys), sizeof(Card::keys)));
    // Names count from 0 and labels from 1: "keys[0]" is shown as "Ключ 1 раздела 1".
    for (std::size_t k = 0; k < kKeysPerCard; ++k) {
        const QByteArray name = "keys[" + QByteArray::number(qulonglong(k)) + ']';
        const QByteArray label = "Ключ " + QByteArray::number(qulonglong(k + 1)) + " раздела 1";
        FieldPart p =
            part(name.constData(), PartKind::Key, offsetof(Card, keys) + k * kKeyEntrySize,
                 kKeyEntrySize, {label.constData(), CardControl::None}, 1);
        // In the card the keys lie kKeyEntrySize apart, in the record kKeyCodeWidth apart, so the
        // offset has to be worked out anew for each key.
        p.recordOffset = kRecordKeyCodes + int(k * kKeyCodeWidth);
        made.parts.push_back(std::move(p));
    }
    return made;
}

// The argument is both the Card member and the field's name, so renaming a member also renames the
// key that scripts pass to setCardField. __VA_OPT__ adds the comma only when a first generation is
// given.
#define K5T_TEXT(f, label, control, ...)                                           \
    whole(#f, FieldKind::Text, PartKind::Text, offsetof(Card, f), sizeof(Card::f), \
          {label, CardControl::control} __VA_OPT__(, ) __VA_ARGS__)

std::vector<CardField> buildTable()
{
    using Kind = FieldKind;
    // Made ahead of the table because its part needs a record offset of its own: the record keeps
    // the card number at another place than the card does.
    CardField cardNumber = toldByDevice(K5T_TEXT(cardNumber, "Имя карточки в базе ПЦН", NCardEdit));
    cardNumber.parts.front().recordOffset = kRecordCardNumber;
    // The part needs no record offset, as partValue takes a Generation from its argument and not
    // from the record's bytes.
    CardField firmware = toldByDevice(whole("firmwareVersion", Kind::Number, PartKind::Generation,
                                            offsetof(Card, firmwareVersion), 1,
                                            {"ВЕРСИЯ УО", CardControl::VersionCombo}));
    // Text rows take their width from the member, but a width written as a number, such as 4 for
    // deviceCode, has to be changed by hand together with the member. Too large a width would make
    // reading and setting touch the neighbouring bytes.
    return {
        // The read-back record's header stands where the card keeps these bytes.
        toldByDevice(hidden("imageHeader", Kind::NumberArray, offsetof(Card, imageHeader), 18)),
        whole("deviceCode", Kind::Number, PartKind::Number, offsetof(Card, deviceCode), 4,
              {"Код УО", CardControl::CodeUoo}),
        cardNumber,
        firmware,
        K5T_TEXT(simPin1, "PIN-код SIM 1", Pin1Edit),
        K5T_TEXT(simPin2, "PIN-код SIM 2", Pin2Edit),
        K5T_TEXT(serverAddress1, "IP Адрес (WAN1) сервера", Ip1GsmEdit),
        K5T_TEXT(serverAddress2, "IP Адрес (WAN2) сервера", Ip2GsmEdit),
        K5T_TEXT(serverPort1, "Порт (WAN1) сервера", Port1GsmEdit),
        K5T_TEXT(serverPort2, "Порт (WAN2) сервера", Port2GsmEdit),
        K5T_TEXT(apn1, "Точка доступа 1", APN1Edit),
        K5T_TEXT(apn2, "Точка доступа 2", APN2Edit),
        K5T_TEXT(apnLogin1, "Логин 1", LoginGsm1Edit),
        K5T_TEXT(apnLogin2, "Логин 2", LoginGsm2Edit),
        K5T_TEXT(apnPassword1, "Пароль 1", PassGsm1Edit),
        K5T_TEXT(apnPassword2, "Пароль 2", PassGsm2Edit),
        elements("loopType", offsetof(Card, loopType),
                 {{{"Шлейф 1", CardControl::Cord1}, kLoop1Items},
                  {{"Шлейф 2", CardControl::Cord2}, kLoop2Items}}),
        elements("loopPartition", offsetof(Card, loopPartition),
                 {{{"Раздел шлейфа 1", CardControl::Cord1Part}, {}},
                  {{"Раздел шлейфа 2", CardControl::Cord2Part}, {}}},
                 1),
        elements("outputProfile", offsetof(Card, outputProfile),
                 {{{"Out1: профиль", CardControl::RelayComboBox1}, kOutputItems},
                  {{"Зуммер: профиль", CardControl::RelayComboBox2}, kBuzzerItems}}),
        whole("entryDelay", Kind::Number, PartKind::Number, offsetof(Card, entryDelay), 1,
              {"Время задержки на входной шлейф", CardControl::timePassEdit}),
        flags("optionFlags", offsetof(Card, optionFlags), 4,
              {{0, {"Выключить мигание индикатора СТМ", CardControl::IndicZU}},
               {1, {"Выключить контроль 220В", CardControl::powerCtrlOffCheck}},
               {2, {"Одноцветная индикация на СТМ", CardControl::oneColorIndicCheck}},
               {3, {"Выключить контроль открытия крышки", CardControl::caseCtrlOffCheck}},
               {4, {"Разрешить автоматическое обновление прошивки", CardControl::allowUpdateCheck}},
               {5, {"Использовать ключи DS1961S (защищенные)", CardControl::use1961Check}},
               {8, {"Включить поддержку разделов", CardControl::partSupportCheck}, 1},
               {9,
                {"Разрешить удаленное управление параметрами", CardControl::allowParamsUpdate},
                1}}),
        flags(
            "smsFlags", offsetof(Card, smsFlags), 1,
            {{0, {"Включить отправку SMS на номер (1)", CardControl::sendSMS1Check}},
             {1, {"Включить отправку SMS на номер (2)", CardControl::sendSMS2Check}},
             {2, {"Изменение режима охраны (Снятия / Постановки)", CardControl::smsGuardModeCheck}},
             {3, {"Пожар", CardControl::smsFireCheck}},
             {4, {"Вызов КТС", CardControl::smsKtcCheck}},
             {5, {"Тревога", CardControl::smsAlarmCheck}},
             {7, {"Сохранять SMS в памяти телефона", CardControl::saveSMSCheck}}}),
        K5T_TEXT(smsNumber1, "Номер 1", smsNumber1Edit),
        K5T_TEXT(smsNumber2, "Номер 2", smsNumber2Edit),
        K5T_TEXT(smsObjectName, "Название объекта (опционально)", smsObjNameEdit),
        K5T_TEXT(updateServerAddress, "Адрес сервера обновлений", ipUpdateEdit),
        K5T_TEXT(paramsServerPort, "Порт сервера параметров", portParamsEdit, 1),
        K5T_TEXT(updateServerPort, "Порт сервера обновлений", portUpdateEdit),
        K5T_TEXT(reserveAddress1, "IP Адрес монитора (SIM1)", Ip1ResEdit, 2),
        K5T_TEXT(reservePort1, "Порт монитора (SIM1)", Port1ResEdit, 2),
        K5T_TEXT(reserveAddress2, "IP Адрес монитора (SIM2)", Ip2ResEdit, 2),
        K5T_TEXT(reservePort2, "Порт монитора (SIM2)", Port2ResEdit, 2),
        flags("reserveFlags", offsetof(Card, reserveFlags), 1,
              {{0, {"Включить дублирование на резервный ПЦН", CardControl::resPcnCheck}},
               {1, {"Сработки пожарных шлейфов", CardControl::resFireAlarmsCheck}},
               {2, {"Сработки тревожных шлейфов", CardControl::resKtcAlarmsCheck}},
               {3, {"Сработки охранных шлейфов", CardControl::resGuardAlarmsCheck}}},
              2),
        keys(),
        hidden("legacySlotIndex", Kind::Number, offsetof(Card, legacySlotIndex), 4),
        K5T_TEXT(objectName, "Объект", Edit1),
        K5T_TEXT(objectAddress, "Адрес", FIOEdit),
        K5T_TEXT(remark, "Примечание", RemarkEdit),
        K5T_TEXT(simPuk1, "PUK-код SIM карты 1", PUK1_Edit),
        K5T_TEXT(simPhone1, "Номер телефона SIM карты 1", Number1_Edit),
        K5T_TEXT(simId1, "ID SIM карты 1", SIM_ID1_Edit),
        K5T_TEXT(simPuk2, "PUK-код SIM карты 2", PUK2_Edit),
        K5T_TEXT(simPhone2, "Номер телефона SIM карты 2", Number2_Edit),
        K5T_TEXT(simId2, "ID SIM карты 2", SIM_ID2_Edit),
        ownedByProgram(whole("changedAt", Kind::Date, PartKind::Date, offsetof(Card, changedAt), 8,
                             {"Дата изменений", CardControl::None})),
        ownedByProgram(whole("programmedAt", Kind::Date, PartKind::Date,
                             offsetof(Card, programmedAt), 8,
                             {"Дата программирования", CardControl::None})),
        // The device gives the CRC of its image, which is what programming stamps here.
        ownedByProgram(
            toldByDevice(whole("progId", Kind::Number, PartKind::Hex16, offsetof(Card, progId), 2,
                               {"Результат программирования (ID)", CardControl::ProgID1}))),
        ownedByProgram(whole("prevProgId", Kind::Number, PartKind::Hex16,
                             offsetof(Card, prevProgId), 2,
                             {"Предыдущий результат программирования (ID)", CardControl::ProgID2})),
    };
}

#undef K5T_TEXT

// subspan does not check the range, so offset + width must lie within `all`; a wrong row in the
// table would read past the end.
std::span<const std::uint8_t> bytesAt(std::span<const std::uint8_t> all, std::size_t offset,
                                      std::size_t width)
{
    return all.subspan(offset, width);
}

// Starting from the last byte makes the result independent of the machine's byte order: 01 01 00
// 00 gives 257. An empty span gives 0.
std::uint64_t littleEndian(std::span<const std::uint8_t> bytes)
{
    std::uint64_t value = 0;
    for (std::size_t i = bytes.size(); i-- > 0;)
        value = (value << 8) | bytes[i];
    return value;
}

QByteArray textBytes(std::span<const std::uint8_t> bytes)
{
    const auto* chars = reinterpret_cast<const char*>(bytes.data());
    // The text ends at the first zero or at the field's edge, so a field filled to its last byte
    // is not read beyond it.
    return QByteArray(chars, qsizetype(strnlen(chars, bytes.size())));
}

QString itemText(const FieldPart& part, std::uint64_t index)
{
    // A number beyond the list is shown as it is: 7 in a list of five items gives "7", so an
    // unexpected stored value stays visible.
    if (index < part.items.size())
        return QString::fromUtf8(part.items[index]);
    return QString::number(index);
}

// The first member holds the decimal digits whatever the text says, so equal numbers give equal
// bytes even where a name or hexadecimal digits are shown.
FieldValue numberValue(std::uint64_t value, QString text)
{
    return {QByteArray::number(qulonglong(value)), std::move(text)};
}

// Copies as many bytes as it is given, so the span must be no longer than a KeyCode.
KeyCode keyCodeOf(std::span<const std::uint8_t> bytes)
{
    KeyCode code{};
    std::copy(bytes.begin(), bytes.end(), code.begin());
    return code;
}

QString keyCodeText(const KeyCode& code)
{
    return code == KeyCode{} ? QStringLiteral("Свободно") : keyCodeTypedText(code);
}

// A part read from `bytes`, which are the part's own (the whole field for a flag).
FieldValue readPart(const FieldPart& part, std::span<const std::uint8_t> bytes)
{
    switch (part.kind) {
    case PartKind::Text: {
        const QByteArray text = textBytes(bytes);
        return {text, decode1251(text)};
    }
    case PartKind::Number: {
        const std::uint64_t value = littleEndian(bytes);
        return numberValue(value, QString::number(value));
    }
    case PartKind::Hex16: {
        const std::uint64_t value = littleEndian(bytes);
        // Padded to four digits: 431 is shown as "01AF", while the value beside it stays "431".
        const QString hex = QString::number(value, 16).rightJustified(4, QLatin1Char('0'));
        return numberValue(value, hex.toUpper());
    }
    case PartKind::Date: {
        double days = 0;
        // Copied rather than cast, because the bytes need not be aligned for a double. The field
        // must be eight bytes wide.
        std::memcpy(&days, bytes.data(), sizeof days);
        return {QByteArray(reinterpret_cast<const char*>(bytes.data()), 8), dayDateText(days)};
    }
    // One byte is enough, as elements() makes each item one byte wide.
    case PartKind::Item: return numberValue(bytes[0], itemText(part, bytes[0]));
    case PartKind::Flag: {
        // Compared with zero, not one: a set bit 8 leaves 256 after the mask.
        const bool set = (littleEndian(bytes) & part.mask) != 0;
        return {set ? "1" : "0", set ? QStringLiteral("да") : QStringLiteral("нет")};
    }
    case PartKind::Generation:
        // A generation without a name is shown as its number instead of an empty text.
        return numberValue(bytes[0], firmwareGenerationText(bytes[0]).isEmpty()
                                         ? QString::number(bytes[0])
                                         : firmwareGenerationText(bytes[0]));
    case PartKind::Key: {
        // Both callers already pass just the code, so taking the last bytes cuts nothing off.
        const KeyCode code = keyCodeOf(bytes.last(kKeyCodeWidth));
        return {QByteArray(reinterpret_cast<const char*>(code.data()), qsizetype(code.size())),
                keyCodeText(code)};
    }
    }
    return {};
}

QString cardKeyText(const KeyEntry& entry)
{
    // A key that is not installed reads as free, yet a code still stored in its entry is added in
    // brackets so that it can be seen. An installed key shows its subscriber and then the code.
    if (!isKeyInstalled(entry))
        return keyCodeText(KeyCode{})
               + (entry.code == KeyCode{}
                      ? QString()
                      : QStringLiteral(" (") + keyCodeTypedText(entry.code) + QLatin1Char(')'));
    return subscriberTableText(entry.subscriber) + QStringLiteral(": ")
           + keyCodeTypedText(entry.code);
}

QJsonArray numbersJson(std::span<const std::uint8_t> bytes)
{
    QJsonArray array;
    for (const std::uint8_t byte : bytes)
        array.append(qint64{byte});
    return array;
}

QJsonObject keyJson(const KeyEntry& entry)
{
    return QJsonObject{
        {QStringLiteral("state"), entry.state},
        {QStringLiteral("subscriber"), entry.subscriber},
        {QStringLiteral("code"), keyCodeTypedText(entry.code)},
        {QStringLiteral("entered"), dayDateToJson(entry.entered)},
    };
}

}  // namespace

const std::vector<CardField>& cardFields()
{
    // Built on the first call, which the language makes safe between threads, and constant from
    // then on. That is what lets cardFieldParts() hold pointers into it.
    static const std::vector<CardField> table = buildTable();
    return table;
}

const std::vector<const FieldPart*>& cardFieldParts()
{
    // The pointers stay valid because the table is a constant that is finished first and so
    // destroyed later than this list. Order follows the table: field by field, then part by part.
    static const std::vector<const FieldPart*> parts = [] {
        std::vector<const FieldPart*> all;
        for (const CardField& field : cardFields())
            for (const FieldPart& p : field.parts)
                all.push_back(&p);
        return all;
    }();
    return parts;
}

// Goes by the field's kind and not by its parts, so a flags field comes out as one number and an
// array of items as their numbers. These are the forms setCardField takes back for a whole field.
QJsonValue fieldJson(const CardField& field, const Card& card)
{
    const auto bytes = bytesAt(cardBytes(card), field.offset, field.width);
    switch (field.kind) {
    case FieldKind::Number: return qint64(littleEndian(bytes));
    case FieldKind::Text: return decode1251(textBytes(bytes));
    case FieldKind::Date: {
        double days = 0;
        std::memcpy(&days, bytes.data(), sizeof days);
        return dayDateToJson(days);
    }
    case FieldKind::NumberArray: return numbersJson(bytes);
    case FieldKind::Keys: {
        QJsonArray keys;
        // Taken from the entries themselves, since the state, subscriber and date are wanted along
        // with the code.
        for (const KeyEntry& entry : card.keys)
            keys.append(keyJson(entry));
        return keys;
    }
    }
    return {};
}

FieldValue partValue(const FieldPart& part, const Card& card)
{
    const auto bytes = bytesAt(cardBytes(card), part.offset, part.width);
    // The bytes of a key part are the whole KeyEntry, but readPart expects the code alone, so it
    // is cut out first.
    FieldValue value = readPart(
        part, part.kind == PartKind::Key ? bytes.subspan(kKeyCodeInEntry, kKeyCodeWidth) : bytes);
    if (part.kind == PartKind::Key) {
        KeyEntry entry{};
        std::memcpy(&entry, bytes.data(), sizeof entry);
        // Just the text is replaced, with one that also tells the state and subscriber. The value
        // stays the bare code, the same form the record overload gives.
        value.text = cardKeyText(entry);
    }
    return value;
}

std::optional<FieldValue> partValue(const FieldPart& part, const ReadBackRecord& record,
                                    int generation)
{
    if (part.kind == PartKind::Generation) {
        // The span points at this local, which is fine because readPart returns copies.
        const auto found = static_cast<std::uint8_t>(generation);
        return readPart(part, std::span<const std::uint8_t>(&found, 1));
    }
    // Nothing is returned when the record does not hold the part or the device is too old for it:
    // reserveAddress1 starts at generation 2, so a device of generation 1 gives no value rather
    // than meaningless bytes.
    if (part.recordOffset < 0 || generation < part.firstGeneration)
        return std::nullopt;
    // part.width is a whole KeyEntry for a key, which would run into the following codes of the
    // record.
    const std::size_t width = part.kind == PartKind::Key ? kKeyCodeWidth : part.width;
    return readPart(part, bytesAt(record, std::size_t(part.recordOffset), width));
}

}  // namespace k5t
