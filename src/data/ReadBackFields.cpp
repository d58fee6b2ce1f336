/*
 * Picks the card fields, card number, stamp, key codes and CRC out of a record already in the
 * newest layout, using fixed offsets and checking no contents.
 */
#include "ReadBackFields.h"

#include <algorithm>

namespace k5t {

Card readBackCardFields(const ReadBackRecord& record)
{
    Card card{};
    std::copy_n(record.begin(), ReadBackOffset::CardFieldsEnd, cardBytes(card).begin());
    return card;
}

// Returns a view into the record, not a copy, so the record must outlive it. The text may fill all
// 11 bytes and then has no terminator.
std::span<const char, ReadBackOffset::CardNumberWidth> readBackCardNumber(
    const ReadBackRecord& record)
{
    return std::span<const char, ReadBackOffset::CardNumberWidth>(
        reinterpret_cast<const char*>(record.data()) + ReadBackOffset::CardNumber,
        ReadBackOffset::CardNumberWidth);
}

ReadBackStamp readBackStamp(const ReadBackRecord& record)
{
    const std::uint8_t* stamp = record.data() + ReadBackOffset::Stamp;
    return {stamp[0], stamp[1], stamp[2], stamp[3], stamp[4], stamp[5]};
}

std::array<KeyCodeBytes, kKeysPerCard> readBackKeyCodes(const ReadBackRecord& record)
{
    std::array<KeyCodeBytes, kKeysPerCard> codes{};
    const std::uint8_t* from = record.data() + ReadBackOffset::KeyCodes;
    for (KeyCodeBytes& code : codes) {
        std::copy_n(from, code.size(), code.begin());
        from += code.size();
    }
    return codes;
}

std::uint16_t readBackCrc(const ReadBackRecord& record)
{
    // The low byte comes first: bytes 0x34, 0x12 give 0x1234.
    return static_cast<std::uint16_t>(record[ReadBackOffset::Crc]
                                      | (record[ReadBackOffset::Crc + 1] << 8));
}

}  // namespace k5t
