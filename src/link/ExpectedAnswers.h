#pragma once

#include "platform/AnswerCompleteness.h"

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

namespace k5t {

// The answers the device may give at one step of an exchange: some keywords, frames, or both. The
// cable learns from it when the bytes received are one of them, whole, and need no more waiting.
class ExpectedAnswers {
public:
    enum class Frames {
        No,
        Yes
    };

    ExpectedAnswers(std::initializer_list<std::string_view> keywords, Frames frames = Frames::No);

    // One expected keyword, and none that could still grow out of it (READY before READYNEXT), or
    // one frame whose length and checksum hold.
    [[nodiscard]] bool isWhole(std::span<const std::uint8_t> bytes) const;
    [[nodiscard]] AnswerCompleteness completeness() const;

private:
    [[nodiscard]] bool isWholeKeyword(std::string_view text) const;

    std::vector<std::string_view> m_keywords;
    Frames m_frames;
};

// A frame ':' n, n data bytes, checksum, and nothing after it.
[[nodiscard]] bool isWholeFrame(std::span<const std::uint8_t> bytes);

}  // namespace k5t
