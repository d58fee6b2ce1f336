/*
 * Defines the 932-byte record of one card and pins every field to its offset at compile time.
 * Packing removes all padding, so the structure in memory is also the stored byte sequence, and
 * cardBytes gives out that view without copying. Two tests of emptiness live side by side:
 * isCardUsed looks at the change date alone, while isAllZero looks at the raw bytes, so a slot
 * with leftover bytes and no date is unused yet not zero. Resizing or moving a field shifts those
 * after it and stops the build at the assertions.
 */
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

// The card is stored raw in the database file and cut into the device image, so its byte layout is
// the file format: every field sits at a fixed offset, integers little-endian, no padding.
static_assert(std::endian::native == std::endian::little,
              "cards are stored as raw little-endian records");

namespace k5t {

// A zero-terminated Windows-1251 text inside a zero-filled field of fixed width.
template <std::size_t N>
using Text = std::array<char, N>;

#pragma pack(push, 1)

// One key takes 1 + 1 + 6 + 8 = 16 bytes. Packing also drops alignment to one byte, which lets the
// array of keys start at the even but otherwise unaligned offset 802 of the card.
struct KeyEntry {
    std::uint8_t state = 0;       // 1: a key is installed; anything else: free
    std::uint8_t subscriber = 0;  // console subscriber number
    std::array<std::uint8_t, 6> code{};
    double entered = 0;  // days since 1899-12-30
};

// Every member has a zero initializer, so Card{} is an empty slot and clears old contents
// completely when assigned over a card. Numbers may sit at odd or unaligned offsets, such as
// optionFlags at 231, so read and write them by value through the member and do not keep plain
// pointers to them.
struct Card {
    std::array<std::uint8_t, 18> imageHeader{};
    std::uint32_t deviceCode = 0;
    // Text widths include the closing zero: five bytes hold a PIN of four characters.
    Text<5> simPin1{};
    Text<5> simPin2{};
    Text<25> serverAddress1{};
    Text<25> serverAddress2{};
    Text<6> serverPort1{};
    Text<6> serverPort2{};
    Text<25> apn1{};
    Text<25> apn2{};
    Text<20> apnLogin1{};
    Text<20> apnLogin2{};
    Text<20> apnPassword1{};
    Text<20> apnPassword2{};
    // Element 0 belongs to the first loop and element 1 to the second; checkInputOf relies on this
    // order.
    std::array<std::uint8_t, 2> loopType{};
    std::array<std::uint8_t, 2> loopPartition{};
    std::array<std::uint8_t, 2> outputProfile{};
    std::uint8_t entryDelay = 0;
    std::uint32_t optionFlags = 0;
    std::uint8_t smsFlags = 0;
    // Twelve bytes are the 11 characters that the SMS number check asks for, plus the closing
    // zero.
    Text<12> smsNumber1{};
    Text<12> smsNumber2{};
    Text<11> smsObjectName{};
    Text<19> updateServerAddress{};
    Text<6> paramsServerPort{};
    Text<6> updateServerPort{};
    Text<16> reserveAddress1{};
    Text<6> reservePort1{};
    Text<16> reserveAddress2{};
    Text<6> reservePort2{};
    std::uint8_t reserveFlags = 0;
    // Fills bytes 347 to 401, so that legacySlotIndex begins at 347 + 55 = 402.
    std::array<std::uint8_t, 55> reserved347{};
    std::uint32_t legacySlotIndex = 0;
    Text<11> cardNumber{};
    Text<100> objectName{};
    Text<100> objectAddress{};
    Text<40> remark{};
    Text<20> simPuk1{};
    Text<15> simPhone1{};
    Text<25> simId1{};
    double changedAt = 0;     // days since 1899-12-30; marks the slot as used
    double programmedAt = 0;  // 0 until the first successful programming
    std::uint16_t progId = 0;
    std::uint16_t prevProgId = 0;
    std::uint8_t reserved737 = 0;
    Text<20> simPuk2{};
    Text<15> simPhone2{};
    Text<25> simId2{};
    std::uint8_t firmwareVersion = 0;
    std::uint16_t reserved799 = 0;
    std::uint8_t reserved801 = 0;
    // Six entries of 16 bytes cover 802 to 897, and the 34 spare bytes after them end the record
    // at 932.
    std::array<KeyEntry, 6> keys{};
    std::array<std::uint8_t, 34> reserved898{};
};

#pragma pack(pop)

// Written as a number and not taken from sizeof, so that the assertion below compares the
// structure with an independent value.
inline constexpr std::size_t kCardSize = 932;
inline constexpr std::size_t kKeyEntrySize = 16;
inline constexpr std::size_t kKeysPerCard = 6;

static_assert(sizeof(KeyEntry) == kKeyEntrySize);
static_assert(offsetof(KeyEntry, state) == 0);
static_assert(offsetof(KeyEntry, subscriber) == 1);
static_assert(offsetof(KeyEntry, code) == 2);
static_assert(offsetof(KeyEntry, entered) == 8);

// The total alone would miss two fields of equal width changing places: swapping simPin1 and
// simPin2 still gives 932 bytes, and only their offset checks at 22 and 27 fail.
static_assert(sizeof(Card) == kCardSize);
static_assert(offsetof(Card, imageHeader) == 0);
static_assert(offsetof(Card, deviceCode) == 18);
static_assert(offsetof(Card, simPin1) == 22);
static_assert(offsetof(Card, simPin2) == 27);
static_assert(offsetof(Card, serverAddress1) == 32);
static_assert(offsetof(Card, serverAddress2) == 57);
static_assert(offsetof(Card, serverPort1) == 82);
static_assert(offsetof(Card, serverPort2) == 88);
static_assert(offsetof(Card, apn1) == 94);
static_assert(offsetof(Card, apn2) == 119);
static_assert(offsetof(Card, apnLogin1) == 144);
static_assert(offsetof(Card, apnLogin2) == 164);
static_assert(offsetof(Card, apnPassword1) == 184);
static_assert(offsetof(Card, apnPassword2) == 204);
static_assert(offsetof(Card, loopType) == 224);
static_assert(offsetof(Card, loopPartition) == 226);
static_assert(offsetof(Card, outputProfile) == 228);
static_assert(offsetof(Card, entryDelay) == 230);
static_assert(offsetof(Card, optionFlags) == 231);
static_assert(offsetof(Card, smsFlags) == 235);
static_assert(offsetof(Card, smsNumber1) == 236);
static_assert(offsetof(Card, smsNumber2) == 248);
static_assert(offsetof(Card, smsObjectName) == 260);
static_assert(offsetof(Card, updateServerAddress) == 271);
static_assert(offsetof(Card, paramsServerPort) == 290);
static_assert(offsetof(Card, updateServerPort) == 296);
static_assert(offsetof(Card, reserveAddress1) == 302);
static_assert(offsetof(Card, reservePort1) == 318);
static_assert(offsetof(Card, reserveAddress2) == 324);
static_assert(offsetof(Card, reservePort2) == 340);
static_assert(offsetof(Card, reserveFlags) == 346);
static_assert(offsetof(Card, reserved347) == 347);
static_assert(offsetof(Card, legacySlotIndex) == 402);
static_assert(offsetof(Card, cardNumber) == 406);
static_assert(offsetof(Card, objectName) == 417);
static_assert(offsetof(Card, objectAddress) == 517);
static_assert(offsetof(Card, remark) == 617);
static_assert(offsetof(Card, simPuk1) == 657);
static_assert(offsetof(Card, simPhone1) == 677);
static_assert(offsetof(Card, simId1) == 692);
static_assert(offsetof(Card, changedAt) == 717);
static_assert(offsetof(Card, programmedAt) == 725);
static_assert(offsetof(Card, progId) == 733);
static_assert(offsetof(Card, prevProgId) == 735);
static_assert(offsetof(Card, reserved737) == 737);
static_assert(offsetof(Card, simPuk2) == 738);
static_assert(offsetof(Card, simPhone2) == 758);
static_assert(offsetof(Card, simId2) == 773);
static_assert(offsetof(Card, firmwareVersion) == 798);
static_assert(offsetof(Card, reserved799) == 799);
static_assert(offsetof(Card, reserved801) == 801);
static_assert(offsetof(Card, keys) == 802);
static_assert(offsetof(Card, reserved898) == 898);

// The record's spare room, which no field holds. A new field takes its bytes from here.
struct ByteRange {
    std::size_t offset;
    std::size_t width;
};

// Offsets and widths come from the members themselves, so shrinking a reserved member updates its
// range here. A member used up entirely must also leave this list. At present the ranges add up to
// 55 + 1 + 2 + 1 + 34 = 93 bytes.
inline constexpr std::array kSpareRoom{
    ByteRange{offsetof(Card, reserved347), sizeof(Card::reserved347)},
    ByteRange{offsetof(Card, reserved737), sizeof(Card::reserved737)},
    ByteRange{offsetof(Card, reserved799), sizeof(Card::reserved799)},
    ByteRange{offsetof(Card, reserved801), sizeof(Card::reserved801)},
    ByteRange{offsetof(Card, reserved898), sizeof(Card::reserved898)},
};

// A slot holds a card once the editor has stamped its change date; below that it is empty,
// whatever its other bytes hold (a NaN date is empty too).
inline constexpr double kUsedCardThreshold = 0.001;

[[nodiscard]] inline bool isCardUsed(const Card& card)
{
    // The direction of the comparison matters: NaN >= 0.001 is false, which makes such a slot
    // empty, while the negated form !(changedAt < 0.001) would count it as used. A date of exactly
    // 0.001 is used; 0 and negative dates are not.
    return card.changedAt >= kUsedCardThreshold;
}

[[nodiscard]] inline bool isKeyInstalled(const KeyEntry& entry)
{
    // Compares with exactly 1, so a byte of 0xFF means free as well; the code and date are not
    // consulted.
    return entry.state == 1;
}

// The span points into the card and owns nothing, so it must not outlive it. Passing a temporary
// such as Card{} compiles here, but the span is dangling once the full expression ends.
[[nodiscard]] inline std::span<const std::uint8_t, kCardSize> cardBytes(const Card& card)
{
    return std::span<const std::uint8_t, kCardSize>(reinterpret_cast<const std::uint8_t*>(&card),
                                                    kCardSize);
}

// Writes through this span change the card's fields directly, with no check on what they then
// hold.
[[nodiscard]] inline std::span<std::uint8_t, kCardSize> cardBytes(Card& card)
{
    return std::span<std::uint8_t, kCardSize>(reinterpret_cast<std::uint8_t*>(&card), kCardSize);
}

// True when every byte of `card` is zero, as in an empty slot never written.
[[nodiscard]] constexpr bool isAllZero(const Card& card)
{
    // A reinterpret_cast is not allowed in a constant expression, so the bytes are copied out with
    // bit_cast, which also requires both sizes to match. Reserved bytes count too, and a date of
    // -0.0 makes the card non-zero because its sign bit is set.
    const auto bytes = std::bit_cast<std::array<std::uint8_t, kCardSize>>(card);
    for (const std::uint8_t byte : bytes) {
        if (byte != 0)
            return false;
    }
    return true;
}

}  // namespace k5t
