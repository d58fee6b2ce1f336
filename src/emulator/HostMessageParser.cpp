/*
 * Cuts the host's byte stream into keywords, frames and garbage. Bytes are kept in m_pending
 * between calls, so a message may arrive in pieces; feed returns those completed so far. The first
 * pending byte decides whether a frame or a keyword is tried.
 */
#include "HostMessageParser.h"

#include <array>
#include <utility>

namespace k5t {

namespace {

using Keyword = std::pair<const char*, HostMessageKind>;

// No keyword is the start of another, so their order does not matter; a new one must keep to this.
constexpr std::array kHostKeywords{
    Keyword{"PROG_K5T", HostMessageKind::Knock}, Keyword{"WRITE", HostMessageKind::Write},
    Keyword{"DEVICE", HostMessageKind::Device},  Keyword{"READ", HostMessageKind::Read},
    Keyword{"NEXT", HostMessageKind::Next},      Keyword{"OK", HostMessageKind::Ok},
    Keyword{"ERROR", HostMessageKind::Error},
};

constexpr char kFrameStart = ':';
constexpr qsizetype kFrameOverhead = 3;  // ':' n ... checksum

}  // namespace

std::vector<HostMessage> HostMessageParser::feed(std::span<const std::uint8_t> bytes)
{
    m_pending.append(reinterpret_cast<const char*>(bytes.data()),
                     static_cast<qsizetype>(bytes.size()));
    std::vector<HostMessage> messages;
    while (!m_pending.isEmpty()) {
        HostMessage message;
        const Match match =
            m_pending.front() == kFrameStart ? matchFrame(message) : matchKeyword(message);
        if (match == Match::NeedMore)
            break;
        if (match == Match::None) {
            message = {HostMessageKind::Garbage, m_pending.first(1)};
            // Garbage is dropped a byte at a time, since a message may start at the next one, and
            // neighbouring bytes are joined into one message within a call.
            if (!messages.empty() && messages.back().kind == HostMessageKind::Garbage) {
                messages.back().bytes += message.bytes;
                m_pending.remove(0, 1);
                continue;
            }
        }
        m_pending.remove(0, message.bytes.size());
        messages.push_back(std::move(message));
    }
    return messages;
}

void HostMessageParser::reset()
{
    m_pending.clear();
}

HostMessageParser::Match HostMessageParser::matchFrame(HostMessage& message) const
{
    if (m_pending.size() < 2)
        return Match::NeedMore;
    // A frame with n = 16 is 19 bytes long. Its checksum is not tested here.
    const qsizetype length = static_cast<std::uint8_t>(m_pending.at(1)) + kFrameOverhead;
    if (m_pending.size() < length)
        return Match::NeedMore;
    message = {HostMessageKind::Frame, m_pending.first(length)};
    return Match::Whole;
}

HostMessageParser::Match HostMessageParser::matchKeyword(HostMessage& message) const
{
    bool couldStillMatch = false;
    for (const auto& [text, kind] : kHostKeywords) {
        const QByteArray keyword(text);
        if (m_pending.startsWith(keyword)) {
            message = {kind, keyword};
            return Match::Whole;
        }
        // "RE" may still become READ and waits; "RX" fits nothing, so its R becomes garbage.
        if (keyword.startsWith(m_pending))
            couldStillMatch = true;
    }
    return couldStillMatch ? Match::NeedMore : Match::None;
}

}  // namespace k5t
