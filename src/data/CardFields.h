#pragma once

#include "Card.h"
#include "CardControl.h"
#include "ReadBack.h"

#include <QJsonValue>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// One table of the card's fields: each field by its name in the card record, where it lies,
// whether a device keeps it, whether the program owns it, and the parts the installer sees in the
// editor (a text box, a list, a check box, a key of the key table) with the editor's label, the
// control that shows it and how its value reads as text. The command line's JSON and `set`, the
// comparison of a card with a device image and the journal's details all read cards through this
// table; it is the one place that states these facts of a field.
namespace k5t {

// How a field is stored, and so how it reads as JSON.
enum class FieldKind {
    Number,       // unsigned little-endian integer
    Text,         // Windows-1251 text up to its zero byte
    Date,         // days since 1899-12-30, 0 for never
    NumberArray,  // bytes, each a number
    Keys,         // the six key entries of partition 1
};

// How one part reads as text.
enum class PartKind {
    Text,
    Number,
    Hex16,  // four upper-case hex digits (programming identifiers)
    Date,
    Item,        // an index into the list `items`
    Flag,        // the bit `mask` of a little-endian field
    Generation,  // the firmware generation, as its list item
    Key,         // a key entry: its code, or "Свободно"
};

struct FieldPart {
    QString name;         // "serverAddress1", "loopType[0]", "optionFlags.bit4", "keys[2]"
    QString label;        // as the editor shows it
    CardControl control;  // the control that shows the part, on the editor and the read-back view
    PartKind kind;
    std::size_t offset;                    // first byte in the card
    std::size_t width;                     // bytes in the card
    std::uint32_t mask = 0;                // Flag
    std::span<const char* const> items{};  // Item
    int recordOffset = -1;    // first byte in a read-back record; -1 when the device has no copy
    int firstGeneration = 0;  // the oldest firmware whose image carries the part
};

struct CardField {
    const char* name;  // as in the card record
    FieldKind kind;
    std::size_t offset;
    std::size_t width;
    std::vector<FieldPart> parts;  // none for fields nobody sees (imageHeader, legacySlotIndex)
    // A device read back gives the field: the image holds its bytes, or the device tells it apart
    // (the card number, the generation, the image's CRC as `progId`). Keys are not among them:
    // the image keeps only their codes, which a read-back gives on their own.
    bool inImage = false;
    // The program writes the field itself (stamps, dates; keys through their own window): no
    // installer types it, and `k5t-cli set` refuses it.
    bool programOwned = false;
};

[[nodiscard]] const std::vector<CardField>& cardFields();
// Every part of every field, in the order of the table.
[[nodiscard]] const std::vector<const FieldPart*>& cardFieldParts();

[[nodiscard]] QJsonValue fieldJson(const CardField& field, const Card& card);

// A part's value: `raw` is what is compared (a text up to its zero byte, the bit, the key code),
// `text` how it reads.
struct FieldValue {
    QByteArray raw;
    QString text;
};

[[nodiscard]] FieldValue partValue(const FieldPart& part, const Card& card);
// The part as the device holds it; nothing when an image of `generation` does not carry it.
[[nodiscard]] std::optional<FieldValue> partValue(const FieldPart& part,
                                                  const ReadBackRecord& record, int generation);

}  // namespace k5t
