#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

// A key code is six groups, code[0] the least significant. A reader yields 7-bit groups cut from
// the key's serial number; the console card shows the groups as 12 hex digits, most significant
// first.
namespace k5t {

using KeyCode = std::array<std::uint8_t, 6>;
using OneWireId = std::array<std::uint8_t, 8>;  // family, serial (LSB first), check byte

[[nodiscard]] KeyCode keyCodeFromOneWireId(const OneWireId& id);

// Exactly 12 hex digits, either case; anything else (blanks, signs, other letters) is rejected.
[[nodiscard]] std::optional<KeyCode> keyCodeFromTyped(const QString& text);

// "AABBCCDDEEFF": upper-case typed form, code[5] first.
[[nodiscard]] QString keyCodeTypedText(const KeyCode& code);

// "aa bb cc dd ee ff ": lower-case pairs each followed by a blank, code[5] first.
[[nodiscard]] QString keyCodeDisplayText(const KeyCode& code);

}  // namespace k5t
