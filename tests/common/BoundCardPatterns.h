#pragma once

// Two cards for checking the editor and the read-back view field by field: every part the windows
// show holds a value of its own, and the flag bits of one card are the complement of the other's,
// so a control bound to the wrong field or bit, or to none, shows in one of them. Both walk the
// table of card fields, so a field added to it is checked with no line here; what each control
// must show is read from the card's bytes here, not by the program's own readers.
#include "data/Card.h"
#include "data/CardControl.h"
#include "data/CardFields.h"
#include "data/CardOptions.h"
#include "data/Text1251.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QString>
#include <QTest>
#include <QWidget>

#include <set>
#include <variant>
#include <vector>

namespace k5t::test {

enum class CardPattern {
    A,
    B
};

// The text of text part number `n` in the pattern: short enough for the narrowest field (a PIN
// holds four characters), unique in the card, and Cyrillic in pattern B so the code page is tried
// too.
inline QString patternText(CardPattern pattern, int n)
{
    return (pattern == CardPattern::A ? QStringLiteral("a") : QStringLiteral("ж"))
           + QString::number(n).rightJustified(2, QLatin1Char('0'));
}

inline std::span<std::uint8_t> partBytes(Card& card, const FieldPart& part)
{
    return cardBytes(card).subspan(part.offset, part.width);
}

inline std::span<const std::uint8_t> partBytes(const Card& card, const FieldPart& part)
{
    return cardBytes(card).subspan(part.offset, part.width);
}

inline std::uint64_t littleEndianOf(std::span<const std::uint8_t> bytes)
{
    std::uint64_t value = 0;
    for (std::size_t i = bytes.size(); i-- > 0;)
        value = value << 8 | bytes[i];
    return value;
}

inline void setFlag(Card& card, const FieldPart& part)
{
    std::uint64_t flags = littleEndianOf(partBytes(card, part)) | part.mask;
    for (std::uint8_t& byte : partBytes(card, part)) {
        byte = static_cast<std::uint8_t>(flags & 0xFF);
        flags >>= 8;
    }
}

inline Card boundCardPattern(CardPattern pattern)
{
    const bool a = pattern == CardPattern::A;
    Card card{};
    int n = 0;
    for (const CardField& field : cardFields()) {
        int bit = 0;
        for (const FieldPart& part : field.parts) {
            if (part.kind == PartKind::Text) {
                const auto bytes = partBytes(card, part);
                setFieldText(std::span<char>(reinterpret_cast<char*>(bytes.data()), bytes.size()),
                             patternText(pattern, ++n));
            }
            // Pattern A ticks every other check box of a field from the first, B the others.
            if (part.kind == PartKind::Flag && (bit++ % 2 == 0) == a)
                setFlag(card, part);
        }
    }
    // Lists and numbers have rules of their own. Partition support exists only for "20.10 -
    // 20.13", so pattern A, which has it, is that version; pattern B has entry and pass-through
    // loops, which need partition 0.
    card.deviceCode = a ? 32032 : 31999;
    card.firmwareVersion = a ? 1 : 2;
    card.loopType = a ? std::array<std::uint8_t, 2>{1, 3} : std::array<std::uint8_t, 2>{4, 5};
    card.loopPartition = a ? std::array<std::uint8_t, 2>{1, 1} : std::array<std::uint8_t, 2>{0, 0};
    card.outputProfile = a ? std::array<std::uint8_t, 2>{8, 2} : std::array<std::uint8_t, 2>{7, 1};
    card.entryDelay = a ? 77 : 120;
    card.changedAt = a ? 45000.5 : 45001.75;
    card.programmedAt = a ? 45100.25 : 0;
    card.progId = a ? 0xBEEF : 0x4110;
    card.prevProgId = a ? 0x1234 : 0xEDCB;
    card.keys[a ? 0 : 5] = KeyEntry{1, 3, {1, 2, 3, 4, 5, 6}, 45000.5};
    return card;
}

inline QString controlName(CardControl control)
{
    switch (control) {
    case CardControl::None: return {};
#define K5T_CONTROL_NAME(name, kind) \
    case CardControl::name: return QStringLiteral(#name);
        K5T_CARD_CONTROLS(K5T_CONTROL_NAME)
#undef K5T_CONTROL_NAME
    }
    return {};
}

// The read-back view shows what a device keeps, but for what its form, as the original program's,
// leaves out: the update servers' settings, partition support, and the version as a list (it shows
// the version the device tells as text).
inline bool isOnReadBackView(const CardField& field, const FieldPart& part)
{
    static const std::set<CardControl> leftOut{
        CardControl::ipUpdateEdit,     CardControl::portUpdateEdit, CardControl::portParamsEdit,
        CardControl::partSupportCheck, CardControl::VersionCombo,
    };
    return field.inImage && part.control != CardControl::None && leftOut.count(part.control) == 0;
}

// What one control must show: a text, a tick, or the index of a list's item.
struct ShownValue {
    QString control;
    std::variant<QString, bool, int> value;
};

inline bool isListControl(CardControl control)
{
    switch (control) {
#define K5T_IS_LIST(name, kind) \
    case CardControl::name: return QLatin1String(#kind) == QLatin1String("List");
        K5T_CARD_CONTROLS(K5T_IS_LIST)
#undef K5T_IS_LIST
    case CardControl::None: break;
    }
    return false;
}

// What the control of `part` shows of `card`, read from its bytes: a list shows the item of the
// number, whatever the part's kind.
inline std::variant<QString, bool, int> shownValue(const FieldPart& part, const Card& card)
{
    const auto bytes = partBytes(card, part);
    const std::uint64_t number = littleEndianOf(bytes);
    if (isListControl(part.control))
        return int(number);
    switch (part.kind) {
    case PartKind::Text:
        return fieldText(
            std::span<const char>(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    case PartKind::Number: return QString::number(number);
    case PartKind::Hex16:
        return QStringLiteral("%1").arg(number, 4, 16, QLatin1Char('0')).toUpper();
    case PartKind::Item:
    case PartKind::Generation: return int(number);
    case PartKind::Flag: return (number & part.mask) != 0;
    case PartKind::Date:
    case PartKind::Key: break;
    }
    return QString();
}

// The controls that a window shows `card` in, with what each must show.
template <class Shows>
std::vector<ShownValue> shownValues(const Card& card, Shows shows)
{
    std::vector<ShownValue> values;
    for (const CardField& field : cardFields()) {
        for (const FieldPart& part : field.parts) {
            if (part.control != CardControl::None && shows(field, part))
                values.push_back({controlName(part.control), shownValue(part, card)});
        }
    }
    return values;
}

// The controls the editor and the read-back view both have. The view shows the image's CRC in
// ProgID1, which programming then stamps into the card: it is the program's, so checked apart.
inline std::vector<ShownValue> sharedShownValues(const Card& card)
{
    return shownValues(card, [](const CardField& field, const FieldPart& part) {
        return isOnReadBackView(field, part) && !field.programOwned;
    });
}

// Every control of the editor.
inline std::vector<ShownValue> editorShownValues(const Card& card)
{
    return shownValues(card, [](const CardField&, const FieldPart&) { return true; });
}

// Checks every value against the control of that name in `window`.
inline void verifyShown(const QWidget& window, const std::vector<ShownValue>& values)
{
    for (const ShownValue& shown : values) {
        const QByteArray name = shown.control.toLatin1();
        const QWidget* control = window.findChild<QWidget*>(shown.control);
        QVERIFY2(control != nullptr, name.constData());
        if (const auto* text = std::get_if<QString>(&shown.value)) {
            const auto* edit = qobject_cast<const QLineEdit*>(control);
            QVERIFY2(edit != nullptr, name.constData());
            QVERIFY2(edit->text() == *text,
                     qPrintable(QStringLiteral("%1: \"%2\", expected \"%3\"")
                                    .arg(shown.control, edit->text(), *text)));
        } else if (const auto* ticked = std::get_if<bool>(&shown.value)) {
            const auto* box = qobject_cast<const QCheckBox*>(control);
            QVERIFY2(box != nullptr, name.constData());
            QVERIFY2(box->isChecked() == *ticked, name.constData());
        } else {
            const auto* list = qobject_cast<const QComboBox*>(control);
            QVERIFY2(list != nullptr, name.constData());
            QVERIFY2(list->currentIndex() == std::get<int>(shown.value),
                     qPrintable(QStringLiteral("%1: item %2, expected %3")
                                    .arg(shown.control)
                                    .arg(list->currentIndex())
                                    .arg(std::get<int>(shown.value))));
        }
    }
}

}  // namespace k5t::test
