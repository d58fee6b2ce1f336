/*
 * Formats bytes as hexadecimal text, high digit first; no bytes give an empty text.
 */
#include "HexText.h"

namespace k5t {

QString BytesToHexText(std::span<const std::uint8_t> bytes)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    QString text;
    // Three characters per byte, reserved once for the whole loop.
    text.reserve(static_cast<qsizetype>(bytes.size() * 3));
    for (const std::uint8_t byte : bytes) {
        text += QLatin1Char(kDigits[byte >> 4]);
        text += QLatin1Char(kDigits[byte & 0x0F]);
        text += QLatin1Char(' ');
    }
    return text;
}

}  // namespace k5t
