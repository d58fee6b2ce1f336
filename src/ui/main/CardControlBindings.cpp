/*
 * Moves values between a card's raw bytes and the window's controls, driven by the table of card
 * fields. Each part of the table gives an offset, a width, a kind and a control; the helpers turn
 * these into a byte view and a typed widget, and parts of another kind or without a widget are
 * skipped. Text goes both ways through the card, while flags are read from the card into check
 * boxes and returned to the caller as a number.
 */
#include "CardControlBindings.h"

#include "data/CardFields.h"
#include "data/Text1251.h"

#include <QCheckBox>
#include <QLineEdit>

#include <algorithm>
#include <cstring>
#include <span>

namespace k5t {

namespace {

// A view into the card itself, not a copy: writing through it changes the card, and it is valid
// only as long as the card is. The part's offset and width must lie within Card.
std::span<char> bytesOf(Card& card, const FieldPart& part)
{
    return std::span<char>(reinterpret_cast<char*>(&card) + part.offset, part.width);
}

std::span<const char> bytesOf(const Card& card, const FieldPart& part)
{
    return std::span<const char>(reinterpret_cast<const char*>(&card) + part.offset, part.width);
}

// Null for a part of another kind, for a control the window lacks and for a widget that is not a
// line edit, so callers test one pointer for all three.
QLineEdit* textBoxOf(const CardControls& controls, const FieldPart& part)
{
    return part.kind == PartKind::Text ? qobject_cast<QLineEdit*>(controls.widget(part.control))
                                       : nullptr;
}

QCheckBox* checkBoxOf(const CardControls& controls, const FieldPart& part)
{
    return part.kind == PartKind::Flag ? qobject_cast<QCheckBox*>(controls.widget(part.control))
                                       : nullptr;
}

// Flags fields are little-endian and at most four bytes wide.
std::uint32_t flagsOf(const Card& card, const FieldPart& part)
{
    // Built from the highest byte down: bytes 34 12 give 0x12, then 0x1234. The cast to an
    // unsigned byte matters, since a negative char such as 0x80 would otherwise spread ones over
    // the upper bits.
    std::uint32_t value = 0;
    const std::span<const char> bytes = bytesOf(card, part);
    for (std::size_t i = std::min<std::size_t>(bytes.size(), 4); i-- > 0;)
        value = (value << 8) | static_cast<std::uint8_t>(bytes[i]);
    return value;
}

// Matches the exact name and returns null for an unknown one; tickFlags and tickedFlags require a
// name that is in the table.
const CardField* fieldNamed(const char* name)
{
    for (const CardField& field : cardFields()) {
        if (std::strcmp(field.name, name) == 0)
            return &field;
    }
    return nullptr;
}

void tick(QCheckBox& box, const Card& card, const FieldPart& part)
{
    // setChecked emits toggled on a change but not clicked, so a rule tied to a click has to be
    // run by the caller.
    box.setChecked((flagsOf(card, part) & part.mask) != 0);
}

}  // namespace

void fillTextBoxes(const CardControls& controls, const Card& card)
{
    for (const FieldPart* part : cardFieldParts()) {
        if (QLineEdit* box = textBoxOf(controls, *part))
            box->setText(fieldText(bytesOf(card, *part)));
    }
}

// Writes only the fields that have a text box here; the card's other bytes keep what the caller
// put in them.
void collectTextBoxes(const CardControls& controls, Card& card)
{
    for (const FieldPart* part : cardFieldParts()) {
        if (const QLineEdit* box = textBoxOf(controls, *part))
            setFieldText(bytesOf(card, *part), box->text());
    }
}

void tickFlags(const CardControls& controls, const Card& card, const char* field,
               std::initializer_list<CardControl> later)
{
    const CardField* flags = fieldNamed(field);
    Q_ASSERT(flags != nullptr);
    for (const FieldPart& part : flags->parts) {
        // Skipped boxes keep their present state until the caller ticks them, which lets it run a
        // rule right after each.
        if (std::find(later.begin(), later.end(), part.control) != later.end())
            continue;
        if (QCheckBox* box = checkBoxOf(controls, part))
            tick(*box, card, part);
    }
}

std::uint32_t tickedFlags(const CardControls& controls, const char* field)
{
    const CardField* flags = fieldNamed(field);
    Q_ASSERT(flags != nullptr);
    // Starts from zero rather than from the card's old value: ticked boxes with masks 0x01 and
    // 0x04 give 0x05, and assigning that replaces the whole field.
    std::uint32_t ticked = 0;
    for (const FieldPart& part : flags->parts) {
        if (const QCheckBox* box = checkBoxOf(controls, part); box && box->isChecked())
            ticked |= part.mask;
    }
    return ticked;
}

void tickFlag(const CardControls& controls, const Card& card, CardControl control)
{
    // The search does not stop at the first match, so each flag part that names this control is
    // applied in table order.
    for (const FieldPart* part : cardFieldParts()) {
        if (part->control != control)
            continue;
        if (QCheckBox* box = checkBoxOf(controls, *part))
            tick(*box, card, *part);
    }
}

}  // namespace k5t
