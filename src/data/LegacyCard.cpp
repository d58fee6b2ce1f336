/*
 * Converts an 831-byte record of the older database into a card by copying byte ranges listed in
 * one table. The table is checked against both record sizes at compile time, so the conversion
 * loop has no checks of its own and cannot fail. Record bytes that no row names are dropped, and
 * card fields that no row names keep what an empty card holds. The slot index is not part of the
 * record and comes from the caller.
 */
#include "LegacyCard.h"

#include <algorithm>
#include <array>

namespace k5t {

namespace {

struct FieldMove {
    std::size_t from;  // offset in the older record
    // One width serves both sides, so a width larger than the card's field spills into the field
    // after it.
    std::size_t width;
    std::size_t to;  // offset in the card
};

// Field by field: the older record had no loop partitions, reserve console or keys, and its
// option flags were one byte wide.
constexpr std::array kLegacyFieldMoves{
    FieldMove{0, 18, offsetof(Card, imageHeader)},
    FieldMove{18, 4, offsetof(Card, deviceCode)},
    FieldMove{22, 5, offsetof(Card, simPin1)},
    FieldMove{27, 5, offsetof(Card, simPin2)},
    FieldMove{32, 25, offsetof(Card, serverAddress1)},
    FieldMove{57, 25, offsetof(Card, serverAddress2)},
    FieldMove{82, 6, offsetof(Card, serverPort1)},
    FieldMove{88, 6, offsetof(Card, serverPort2)},
    FieldMove{94, 25, offsetof(Card, apn1)},
    FieldMove{119, 25, offsetof(Card, apn2)},
    FieldMove{144, 20, offsetof(Card, apnLogin1)},
    FieldMove{164, 20, offsetof(Card, apnLogin2)},
    FieldMove{184, 20, offsetof(Card, apnPassword1)},
    FieldMove{204, 20, offsetof(Card, apnPassword2)},
    FieldMove{224, 2, offsetof(Card, loopType)},
    FieldMove{226, 2, offsetof(Card, outputProfile)},
    FieldMove{228, 1, offsetof(Card, entryDelay)},
    FieldMove{229, 1, offsetof(Card, optionFlags)},  // low byte only
    FieldMove{230, 1, offsetof(Card, smsFlags)},
    FieldMove{231, 12, offsetof(Card, smsNumber1)},
    FieldMove{243, 12, offsetof(Card, smsNumber2)},
    FieldMove{255, 11, offsetof(Card, smsObjectName)},
    // The older update-server address was 25 bytes; its last six land in paramsServerPort.
    FieldMove{266, 25, offsetof(Card, updateServerAddress)},
    FieldMove{291, 6, offsetof(Card, updateServerPort)},
    FieldMove{401, 11, offsetof(Card, cardNumber)},
    FieldMove{412, 100, offsetof(Card, objectName)},
    FieldMove{512, 100, offsetof(Card, objectAddress)},
    FieldMove{612, 40, offsetof(Card, remark)},
    FieldMove{652, 20, offsetof(Card, simPuk1)},
    FieldMove{672, 15, offsetof(Card, simPhone1)},
    FieldMove{687, 25, offsetof(Card, simId1)},
    FieldMove{712, 8, offsetof(Card, changedAt)},
    FieldMove{720, 8, offsetof(Card, programmedAt)},
    FieldMove{728, 2, offsetof(Card, progId)},
    FieldMove{730, 2, offsetof(Card, prevProgId)},
    FieldMove{732, 1, offsetof(Card, reserved737)},
    FieldMove{733, 20, offsetof(Card, simPuk2)},
    FieldMove{753, 15, offsetof(Card, simPhone2)},
    FieldMove{768, 25, offsetof(Card, simId2)},
    FieldMove{793, 1, offsetof(Card, firmwareVersion)},
    FieldMove{796, 1, offsetof(Card, reserved801)},
};

// Bounds each move by the two whole records, not by single fields, which is why the 25-byte
// update-server address passes. For example, the row {512, 100, ...} ends at byte 612 of the 831
// in the record.
constexpr bool legacyMovesFit()
{
    for (const FieldMove& move : kLegacyFieldMoves) {
        if (move.from + move.width > kLegacyCardSize || move.to + move.width > kCardSize)
            return false;
    }
    return true;
}
// The copy below relies on this check: std::copy_n tests no bounds at run time.
static_assert(legacyMovesFit(), "every moved field lies inside both records");

}  // namespace

// The span's extent is fixed, so a caller holding a span of run-time size must make sure of
// exactly 831 bytes before converting it.
Card cardFromLegacyRecord(std::span<const std::uint8_t, kLegacyCardSize> record,
                          std::uint32_t slotIndex)
{
    // Starts from an empty card, because the moves do not cover each byte of it.
    Card card{};
    auto target = cardBytes(card);
    // Bytes are moved verbatim: texts stay in their encoding and wider numbers keep their byte
    // order.
    for (const FieldMove& move : kLegacyFieldMoves)
        std::copy_n(record.begin() + static_cast<std::ptrdiff_t>(move.from), move.width,
                    target.begin() + static_cast<std::ptrdiff_t>(move.to));
    card.legacySlotIndex = slotIndex;
    return card;
}

}  // namespace k5t
