#include "AnswerGathering.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace k5t {

namespace {

// A driver's receive buffer is finite; a device that floods the line loses bytes beyond it.
constexpr qsizetype kReceiveBufferSize = 64 * 1024;
// A device that never pauses is cut off after a while, as the chip's buffer would be.
constexpr std::int64_t kLongestGatheringNs = 250'000'000;

}  // namespace

void AnswerGathering::setAnswerCompleteness(AnswerCompleteness isComplete)
{
    m_isComplete = std::move(isComplete);
}

bool AnswerGathering::pull(std::int64_t waitNs)
{
    const std::optional<QByteArray> arrived = m_source.arrived(waitNs);
    if (!arrived)
        return false;
    if (!arrived->isEmpty()) {
        m_received +=
            arrived->first(std::min(arrived->size(), kReceiveBufferSize - m_received.size()));
        m_lastArrivalNs = m_source.nowNs();
    }
    return true;
}

bool AnswerGathering::isWholeAnswer() const
{
    return m_isComplete
           && m_isComplete(std::span(reinterpret_cast<const std::uint8_t*>(m_received.constData()),
                                     static_cast<std::size_t>(m_received.size())));
}

std::int64_t AnswerGathering::quietLeftNs() const
{
    if (!m_lastArrivalNs)
        return 0;
    return m_quietNs - (m_source.nowNs() - *m_lastArrivalNs);
}

// Without an event loop the bytes are only noticed at the poll, however long they have lain in the
// kernel, so the poll itself waits to learn whether the device is still sending; a whole answer
// ends the wait at once, so only a broken one pays for it.
std::optional<std::uint32_t> AnswerGathering::bytesWaiting()
{
    if (!pull(0))
        return std::nullopt;
    if (m_received.isEmpty())
        return 0;
    const std::int64_t startNs = m_source.nowNs();
    while (!isWholeAnswer() && quietLeftNs() > 0
           && m_source.nowNs() - startNs < kLongestGatheringNs) {
        if (!pull(quietLeftNs()))
            return std::nullopt;
    }
    return receivedCount();
}

std::uint32_t AnswerGathering::receivedCount() const
{
    return static_cast<std::uint32_t>(m_received.size());
}

std::uint32_t AnswerGathering::take(std::uint8_t* buffer, std::uint32_t wanted)
{
    const auto delivered =
        static_cast<std::uint32_t>(std::min<qsizetype>(wanted, m_received.size()));
    std::memcpy(buffer, m_received.constData(), delivered);
    m_received.remove(0, delivered);
    return delivered;
}

}  // namespace k5t
