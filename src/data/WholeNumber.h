#pragma once

#include <QString>

#include <optional>

namespace k5t {

// A text read as a whole decimal number: an optional sign and decimal digits, nothing else (no
// blanks, no other notations). Nothing for any other text, and for numbers beyond 64 bits.
[[nodiscard]] std::optional<qint64> wholeNumber(const QString& text);

// The number, or `fallback` when the text is none.
[[nodiscard]] qint64 wholeNumberOr(const QString& text, qint64 fallback);

}  // namespace k5t
