/*
 * Sits between a device and its reader and holds answers back until a tick of the latency timer.
 * There is no timer running: each query calls collect, which takes what the device has sent and
 * works out the tick from the clock. This is why the state is mutable and the const methods change
 * it.
 */
#include "FtdiChipPackets.h"

#include <algorithm>

namespace k5t {

FtdiChipPackets::FtdiChipPackets(EmulatedDevice& device, Clock& clock, int latencyMs,
                                 int splitEvery)
    : m_device(device),
      m_clock(clock),
      m_latencyMs(std::max(latencyMs, 1)),
      m_splitEvery(std::max(splitEvery, 0))
{}

// The tick is strictly later than ms: with a period of 16, both 0 and 15 give 16, while 16 gives
// 32.
std::int64_t FtdiChipPackets::tickAfter(std::int64_t ms) const
{
    return (ms / m_latencyMs + 1) * m_latencyMs;
}

// Packets leave in order: one never overtakes another still waiting for its tick.
void FtdiChipPackets::queuePacket(QByteArray bytes, std::int64_t atMs) const
{
    m_lastPacketMs = std::max(m_lastPacketMs, atMs);
    m_packets.push(std::move(bytes), m_lastPacketMs);
}

void FtdiChipPackets::collect() const
{
    const std::int64_t now = m_clock.tickMs();
    const std::size_t sent = m_device.bytesReady();
    if (sent > 0) {
        QByteArray answer = m_device.takeReady(sent);
        // Looked at late, the answer still went out when the device said it would.
        const std::int64_t sentAt =
            m_deviceAnswerDueMs && *m_deviceAnswerDueMs <= now ? *m_deviceAnswerDueMs : now;
        const std::int64_t tick = tickAfter(sentAt);
        ++m_answers;
        if (m_splitEvery > 0 && m_answers % m_splitEvery == 0 && answer.size() > 1) {
            const qsizetype firstPart = answer.size() / 2;
            queuePacket(answer.first(firstPart), tick);
            queuePacket(answer.sliced(firstPart), tick + m_latencyMs);
            ++m_splitAnswers;
        } else {
            queuePacket(std::move(answer), tick);
        }
    }
    // Kept for the next collect, which may run well after this moment and still has to date the
    // answer by it.
    m_deviceAnswerDueMs = m_device.nextAnswerAtMs();
}

void FtdiChipPackets::receive(std::span<const std::uint8_t> bytes)
{
    // The first collect packs earlier answers before new input can add to them; the second notes
    // when the reply to this input is due.
    collect();
    m_device.receive(bytes);
    collect();
}

std::size_t FtdiChipPackets::bytesReady() const
{
    collect();
    return m_packets.readyCount(m_clock.tickMs());
}

QByteArray FtdiChipPackets::takeReady(std::size_t maxBytes)
{
    collect();
    return m_packets.take(maxBytes, m_clock.tickMs());
}

std::optional<std::int64_t> FtdiChipPackets::nextAnswerAtMs() const
{
    collect();
    const std::int64_t now = m_clock.tickMs();
    const std::optional<std::int64_t> packet = m_packets.nextReadyAfter(now);
    const std::optional<std::int64_t> device = m_device.nextAnswerAtMs();
    if (packet && device)
        return std::min(*packet, *device);
    return packet ? packet : device;
}

}  // namespace k5t
