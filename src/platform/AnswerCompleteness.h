#pragma once

#include <cstdint>
#include <functional>
#include <span>

namespace k5t {

// Whether the bytes received so far are one whole answer of the exchange in progress. The exchange
// knows its answers and the cable does not; with this, a cable whose bytes may come in pieces
// offers a whole answer at once and waits for more only while the bytes are not one yet. Empty:
// nothing is known about the answers, and the cable waits for the line to fall quiet.
using AnswerCompleteness = std::function<bool(std::span<const std::uint8_t>)>;

}  // namespace k5t
