#pragma once

#include "AnswerCompleteness.h"
#include "ArrivingBytes.h"

#include <QByteArray>

#include <cstdint>
#include <optional>

namespace k5t {

// The received bytes of a cable, offered to the link one answer at a time. An FTDI chip hands its
// bytes to USB in packets at its latency timer's ticks, so an answer can arrive in two pieces a
// period apart; a poll that took the first piece alone would see a broken answer. Bytes are
// offered once they form a whole answer of the exchange in progress, or once the line has been
// quiet long enough that no more of them can be on the way.
class AnswerGathering {
public:
    explicit AnswerGathering(ArrivingBytes& source) : m_source(source) {}

    // How long the line must stay silent before bytes that are no whole answer are offered.
    void setQuietNs(std::int64_t ns) { m_quietNs = ns; }
    void setAnswerCompleteness(AnswerCompleteness isComplete);

    // Takes in what has arrived, waiting at most `waitNs` for it. False when the port has failed.
    [[nodiscard]] bool pull(std::int64_t waitNs);
    // The number of bytes offered (0 while none has arrived), or nothing when the port has failed.
    [[nodiscard]] std::optional<std::uint32_t> bytesWaiting();
    [[nodiscard]] std::uint32_t receivedCount() const;
    // Moves at most `wanted` received bytes into `buffer`; returns how many.
    std::uint32_t take(std::uint8_t* buffer, std::uint32_t wanted);

private:
    [[nodiscard]] bool isWholeAnswer() const;
    [[nodiscard]] std::int64_t quietLeftNs() const;

    ArrivingBytes& m_source;
    AnswerCompleteness m_isComplete;
    QByteArray m_received;  // arrived, not yet taken
    std::optional<std::int64_t> m_lastArrivalNs;
    std::int64_t m_quietNs = 0;
};

}  // namespace k5t
