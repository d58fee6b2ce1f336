/*
 * Holds timed bursts in the order they were pushed and hands out their bytes once due. The front
 * burst blocks those behind it, even when they carry an earlier time.
 */
#include "AnswerQueue.h"

namespace k5t {

void AnswerQueue::push(QByteArray burst, std::int64_t readyAtMs)
{
    if (!burst.isEmpty())
        m_bursts.push_back({std::move(burst), readyAtMs});
}

void AnswerQueue::clear()
{
    m_bursts.clear();
}

std::size_t AnswerQueue::readyCount(std::int64_t nowMs) const
{
    std::size_t count = 0;
    // Bursts go out in order: a later one never overtakes one still on its way.
    for (const Burst& burst : m_bursts) {
        if (burst.readyAtMs > nowMs)
            break;
        count += static_cast<std::size_t>(burst.bytes.size());
    }
    return count;
}

QByteArray AnswerQueue::take(std::size_t maxBytes, std::int64_t nowMs)
{
    QByteArray taken;
    while (!m_bursts.empty() && m_bursts.front().readyAtMs <= nowMs
           && static_cast<std::size_t>(taken.size()) < maxBytes) {
        Burst& burst = m_bursts.front();
        const auto wanted = static_cast<qsizetype>(maxBytes) - taken.size();
        // With 4 bytes wanted, a 10-byte burst gives its first 4 and stays in front with 6, still
        // ready.
        if (burst.bytes.size() <= wanted) {
            taken += burst.bytes;
            m_bursts.pop_front();
        } else {
            taken += burst.bytes.first(wanted);
            burst.bytes.remove(0, wanted);
        }
    }
    return taken;
}

// Takes the first later time in queue order, not the smallest: after times 200 and 100, the burst
// due at 100 still waits for 200.
std::optional<std::int64_t> AnswerQueue::nextReadyAfter(std::int64_t nowMs) const
{
    for (const Burst& burst : m_bursts) {
        if (burst.readyAtMs > nowMs)
            return burst.readyAtMs;
    }
    return std::nullopt;
}

}  // namespace k5t
