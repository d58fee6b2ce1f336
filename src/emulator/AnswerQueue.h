#pragma once

#include <QByteArray>

#include <cstdint>
#include <deque>
#include <optional>

namespace k5t {

// What a device has said, burst by burst, each burst going out at its own clock tick. A burst is
// what the host's driver delivers in one poll once it has arrived.
class AnswerQueue {
public:
    void push(QByteArray burst, std::int64_t readyAtMs);
    void clear();

    [[nodiscard]] std::size_t readyCount(std::int64_t nowMs) const;
    // Takes up to maxBytes of the bursts ready by nowMs, oldest first; a burst may be taken in
    // part.
    [[nodiscard]] QByteArray take(std::size_t maxBytes, std::int64_t nowMs);
    [[nodiscard]] std::optional<std::int64_t> nextReadyAfter(std::int64_t nowMs) const;

private:
    struct Burst {
        QByteArray bytes;
        std::int64_t readyAtMs = 0;
    };
    std::deque<Burst> m_bursts;
};

}  // namespace k5t
