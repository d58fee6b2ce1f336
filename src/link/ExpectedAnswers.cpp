/*
 * Decides whether the bytes received so far already form a complete answer. When frames are
 * expected the bytes are tried as a frame first, and otherwise, or if that fails, the whole run is
 * compared with the keywords as text.
 */
#include "ExpectedAnswers.h"

#include "ProgrammingKeywords.h"
#include "data/FrameChecksum.h"

#include <algorithm>

namespace k5t {

ExpectedAnswers::ExpectedAnswers(std::initializer_list<std::string_view> keywords, Frames frames)
    : m_keywords(keywords), m_frames(frames)
{}

bool ExpectedAnswers::isWholeKeyword(std::string_view text) const
{
    const auto isText = [&](std::string_view keyword) { return keyword == text; };
    const auto growsOutOfText = [&](std::string_view keyword) {
        return keyword.size() > text.size() && keyword.starts_with(text);
    };
    return std::any_of(m_keywords.begin(), m_keywords.end(), isText)
           && std::none_of(m_keywords.begin(), m_keywords.end(), growsOutOfText);
}

bool ExpectedAnswers::isWhole(std::span<const std::uint8_t> bytes) const
{
    if (m_frames == Frames::Yes && isWholeFrame(bytes))
        return true;
    return isWholeKeyword(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

AnswerCompleteness ExpectedAnswers::completeness() const
{
    // The lambda carries its own copy, so it outlives a temporary ExpectedAnswers; the keyword
    // text is only referenced and must last longer.
    return
        [answers = *this](std::span<const std::uint8_t> bytes) { return answers.isWhole(bytes); };
}

bool isWholeFrame(std::span<const std::uint8_t> bytes)
{
    // The size test must come first, because bytes[0] and bytes[1] are read after it. With n = 3
    // the frame has to be exactly 6 bytes.
    if (bytes.size() < Frame::Overhead || bytes[0] != Frame::Start
        || bytes.size() != bytes[1] + Frame::Overhead)
        return false;
    return FrameChecksum(bytes.first(bytes.size() - 1)) == bytes.back();
}

}  // namespace k5t
