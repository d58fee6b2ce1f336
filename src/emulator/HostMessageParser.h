#pragma once

#include "HostMessage.h"

#include <QByteArray>

#include <span>
#include <vector>

namespace k5t {

// Cuts the host's byte stream into keywords and frames. Keywords have no terminator, so a run of
// bytes that is still the start of a keyword, or a frame not yet whole, waits for more bytes;
// anything else is garbage and is skipped a byte at a time.
class HostMessageParser {
public:
    [[nodiscard]] std::vector<HostMessage> feed(std::span<const std::uint8_t> bytes);
    void reset();
    [[nodiscard]] bool hasPartialInput() const { return !m_pending.isEmpty(); }

private:
    enum class Match {
        Whole,
        NeedMore,
        None
    };
    Match matchFrame(HostMessage& message) const;
    Match matchKeyword(HostMessage& message) const;

    QByteArray m_pending;
};

}  // namespace k5t
