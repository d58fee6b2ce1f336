/*
 * Converts a reader's identifier or typed hex digits into a key code, and a key code into text.
 * Group 0 is the least significant throughout, so text is read and written from the last group
 * down.
 */
#include "KeyCode.h"

namespace k5t {

namespace {

constexpr std::size_t kGroups = 6;
constexpr int kTypedLength = 12;

std::optional<std::uint8_t> hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return static_cast<std::uint8_t>(u - u'0');
    if (u >= u'a' && u <= u'f')
        return static_cast<std::uint8_t>(u - u'a' + 10);
    if (u >= u'A' && u <= u'F')
        return static_cast<std::uint8_t>(u - u'A' + 10);
    return std::nullopt;
}

QString hexPairs(const KeyCode& code, const char* digits, const QString& separator)
{
    QString text;
    // The test comes before the decrement, so the body sees 5 down to 0 with an unsigned index.
    for (std::size_t i = kGroups; i-- > 0;) {
        text += QLatin1Char(digits[code[i] >> 4]);
        text += QLatin1Char(digits[code[i] & 0x0F]);
        text += separator;
    }
    return text;
}

}  // namespace

KeyCode keyCodeFromOneWireId(const OneWireId& id)
{
    // Bits 0..47 of the serial, bytes 1..6 of the identifier; each group takes seven of them.
    std::uint64_t serial = 0;
    for (std::size_t i = 0; i < kGroups; ++i)
        serial |= std::uint64_t{id[i + 1]} << (8 * i);
    KeyCode code{};
    // Group k takes bits 7k to 7k+6, so the top six of the 48 bits are dropped. Serial 0x80 gives
    // code[0] = 0 and code[1] = 1.
    for (std::size_t k = 0; k < kGroups; ++k)
        code[k] = static_cast<std::uint8_t>((serial >> (7 * k)) & 0x7F);
    return code;
}

std::optional<KeyCode> keyCodeFromTyped(const QString& text)
{
    if (text.size() != kTypedLength)
        return std::nullopt;
    KeyCode code{};
    for (std::size_t i = 0; i < kGroups; ++i) {
        const auto high = hexDigit(text[static_cast<qsizetype>(2 * i)]);
        const auto low = hexDigit(text[static_cast<qsizetype>(2 * i + 1)]);
        if (!high || !low)
            return std::nullopt;
        // The first pair typed goes into the last group: "AABBCCDDEEFF" puts 0xAA in code[5].
        // Typed groups keep all eight bits.
        code[kGroups - 1 - i] = static_cast<std::uint8_t>(*high << 4 | *low);
    }
    return code;
}

QString keyCodeTypedText(const KeyCode& code)
{
    return hexPairs(code, "0123456789ABCDEF", QString());
}

QString keyCodeDisplayText(const KeyCode& code)
{
    return hexPairs(code, "0123456789abcdef", QStringLiteral(" "));
}

}  // namespace k5t
