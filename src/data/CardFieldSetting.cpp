/*
 * Changes one field of a card from text. setCardField looks the key up in the cardFields() table,
 * refuses what the program owns, and passes the rest to setWholeField or setPart, which choose a
 * setter by kind. A setter returns nothing on success and a message otherwise, and it checks the
 * value before its first write to the caller's card, so a refusal leaves the card unchanged.
 */
#include "CardFieldSetting.h"

#include "CardFields.h"
#include "FirmwareGeneration.h"
#include "Text1251.h"
#include "WholeNumber.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace k5t {

namespace {

using Failure = std::optional<QString>;

// Bytes are taken from the last to the first, so the first ends lowest: 01 02 gives 0x0201, which
// is 513.
std::uint64_t readLittleEndian(const Card& card, std::size_t offset, std::size_t width)
{
    const auto bytes = cardBytes(card).subspan(offset, width);
    std::uint64_t value = 0;
    for (std::size_t i = width; i-- > 0;)
        value = (value << 8) | bytes[i];
    return value;
}

void writeLittleEndian(Card& card, std::size_t offset, std::size_t width, std::uint64_t value)
{
    const auto bytes = cardBytes(card).subspan(offset, width);
    for (std::size_t i = 0; i < width; ++i, value >>= 8)
        bytes[i] = static_cast<std::uint8_t>(value & 0xFF);
}

QString notForScripts(const QString& key)
{
    return QStringLiteral("Поле %1 командой set не меняется.").arg(key);
}

QString badValue(const QString& key, const QString& value, const QString& rule)
{
    return QStringLiteral("Неверное значение поля %1: «%2». %3").arg(key, value, rule);
}

Failure setNumber(Card& card, const QString& key, std::size_t offset, std::size_t width,
                  std::uint64_t limit, const QString& value)
{
    const std::optional<qint64> number = wholeNumber(value);
    // The sign is tested before the conversion: -1 made unsigned is the largest 64-bit value and
    // would pass the limit of an eight-byte field.
    if (!number || *number < 0 || std::uint64_t(*number) > limit)
        return badValue(key, value, QStringLiteral("Нужно целое число от 0 до %1.").arg(limit));
    writeLittleEndian(card, offset, width, std::uint64_t(*number));
    return std::nullopt;
}

// One byte gives 255 and two give 65535. Eight bytes need their own case, because shifting a
// 64-bit value by 64 is undefined.
std::uint64_t widthLimit(std::size_t width)
{
    return width >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * width)) - 1;
}

Failure setText(Card& card, const FieldPart& part, const QString& value)
{
    const QByteArray encoded = encode1251(value);
    // Encoding and decoding again shows up characters the code page lacks, since the text comes
    // back different. A zero byte is refused because it would end the stored text early.
    if (decode1251(encoded) != value || encoded.contains('\0'))
        return badValue(part.name, value,
                        QStringLiteral("Текст содержит знаки, которых нет в кодировке карточки."));
    // One byte is kept for the closing zero, so a field of 16 bytes takes 15 characters.
    const auto room = qsizetype(part.width) - 1;
    if (encoded.size() > room)
        return badValue(part.name, value, QStringLiteral("Не длиннее %1 знаков.").arg(room));
    auto* first = reinterpret_cast<char*>(cardBytes(card).data()) + part.offset;
    setFieldText(std::span<char>(first, part.width), value);
    return std::nullopt;
}

Failure setFlag(Card& card, const FieldPart& part, const QString& value)
{
    if (value != QLatin1String("0") && value != QLatin1String("1"))
        return badValue(part.name, value, QStringLiteral("Нужно 0 или 1."));
    // The whole field is read, one bit changed and the field written back, so its other flags
    // stay: 0x05 with mask 0x02 becomes 0x07 for "1" and stays 0x05 for "0".
    std::uint64_t flags = readLittleEndian(card, part.offset, part.width);
    flags = value == QLatin1String("1") ? flags | part.mask : flags & ~std::uint64_t{part.mask};
    writeLittleEndian(card, part.offset, part.width, flags);
    return std::nullopt;
}

Failure setPart(Card& card, const FieldPart& part, const QString& value)
{
    switch (part.kind) {
    case PartKind::Text: return setText(card, part, value);
    case PartKind::Flag: return setFlag(card, part, value);
    case PartKind::Item:
        // The limit is the last index of the list, so five items accept 0 to 4.
        return setNumber(card, part.name, part.offset, part.width, part.items.size() - 1, value);
    case PartKind::Generation:
        return setNumber(card, part.name, part.offset, part.width, kFirmwareGenerationCount - 1,
                         value);
    case PartKind::Number:
        return setNumber(card, part.name, part.offset, part.width, widthLimit(part.width), value);
    case PartKind::Hex16:
    case PartKind::Date:
    case PartKind::Key: break;
    }
    return notForScripts(part.name);
}

// An array field from a JSON array of its elements, as show prints it.
Failure setElements(Card& card, const CardField& field, const QString& key, const QString& value)
{
    const QJsonDocument document = QJsonDocument::fromJson(value.toUtf8());
    const QJsonArray elements = document.array();
    // Text that does not parse gives a document that is not an array, so it is refused here
    // together with a wrong number of elements.
    if (!document.isArray() || elements.size() != qsizetype(field.parts.size()))
        return badValue(key, value,
                        QStringLiteral("Нужен массив JSON из %1 чисел.").arg(field.parts.size()));
    // The elements are set on a copy, so a bad second element does not leave the first one changed
    // in the caller's card.
    Card changed = card;
    for (qsizetype i = 0; i < elements.size(); ++i) {
        const QJsonValue element = elements.at(i);
        // Numbers go back to text to pass through the same checks as a single part; 17 digits keep
        // a double exact. Another JSON type becomes "?", which is no number.
        const QString text =
            element.isDouble() ? QString::number(element.toDouble(), 'g', 17) : QStringLiteral("?");
        if (Failure failure = setPart(changed, field.parts[std::size_t(i)], text))
            return failure;
    }
    card = changed;
    return std::nullopt;
}

Failure setWholeField(Card& card, const CardField& field, const QString& key, const QString& value)
{
    if (field.kind == FieldKind::NumberArray)
        return setElements(card, field, key, value);
    // A field with one part of its own name gets that part's checks. A flags field has parts such
    // as "optionFlags.bit0", so its own name falls through to the plain number below.
    if (field.parts.size() == 1 && field.parts.front().name == key)
        return setPart(card, field.parts.front(), value);
    // A flags field as one number, as show prints it.
    return setNumber(card, key, field.offset, field.width, widthLimit(field.width), value);
}

}  // namespace

std::optional<QString> setCardField(Card& card, const QString& key, const QString& value)
{
    for (const CardField& field : cardFields()) {
        if (key == QLatin1String(field.name))
            return field.programOwned ? notForScripts(key) : setWholeField(card, field, key, value);
        for (const FieldPart& part : field.parts) {
            // Ownership is judged by the field, so "keys[0]" is refused just as "keys" is.
            if (part.name == key)
                return field.programOwned ? notForScripts(key) : setPart(card, part, value);
        }
    }
    return QStringLiteral("Неизвестное поле: %1").arg(key);
}

}  // namespace k5t
