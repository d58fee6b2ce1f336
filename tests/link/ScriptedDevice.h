/*
 * Plays back scripted answers on the test's clock. Each write of the host is logged and handed to
 * the script; the bursts the script returns are stamped with the time of the write plus their
 * delay and queued by due time, and reads drain those that are due. Nothing here moves the clock,
 * so a delayed burst shows up only once the test or the code under test has advanced it.
 */
#pragma once

#include "emulator/EmulatedDevice.h"
#include "platform/Clock.h"

#include <QByteArray>

#include <algorithm>
#include <functional>
#include <vector>

namespace k5t::test {

// A device that answers each write of the host as a test scripts it, for answers the device model
// never gives: garbage, frames of odd sizes, keywords that come late.
class ScriptedDevice final : public EmulatedDevice {
public:
    struct Burst {
        int delayMs = 0;  // after the write that caused it
        QByteArray bytes;
    };
    struct Written {
        std::int64_t atMs = 0;
        QByteArray bytes;
    };
    using Script = std::function<std::vector<Burst>(const QByteArray& written)>;

    ScriptedDevice(Clock& clock, Script script) : m_clock(clock), m_script(std::move(script)) {}

    void receive(std::span<const std::uint8_t> bytes) override
    {
        const QByteArray written(reinterpret_cast<const char*>(bytes.data()),
                                 static_cast<qsizetype>(bytes.size()));
        const std::int64_t now = m_clock.tickMs();
        m_written.push_back({now, written});
        for (Burst& burst : m_script(written)) {
            Written due{now + burst.delayMs, std::move(burst.bytes)};
            // upper_bound puts a burst behind those due at the same moment, so ties go out in
            // script order: with bursts pending at 100 and 150, a new one due at 100 lands between
            // them. The reads below rely on this order.
            const auto later = std::upper_bound(
                m_pending.begin(), m_pending.end(), due.atMs,
                [](std::int64_t at, const Written& pending) { return at < pending.atMs; });
            m_pending.insert(later, std::move(due));
        }
    }
    [[nodiscard]] std::size_t bytesReady() const override
    {
        std::size_t ready = 0;
        for (const Written& burst : m_pending) {
            if (burst.atMs <= m_clock.tickMs())
                ready += static_cast<std::size_t>(burst.bytes.size());
        }
        return ready;
    }
    [[nodiscard]] QByteArray takeReady(std::size_t maxBytes) override
    {
        QByteArray taken;
        // Looking at the front alone is enough because the queue is sorted: if the first burst is
        // not due, no later one is.
        while (!m_pending.empty() && m_pending.front().atMs <= m_clock.tickMs()
               && static_cast<std::size_t>(taken.size()) < maxBytes) {
            // A burst larger than the room left is split. Of 10 bytes with room for 4, 4 go out
            // and 6 stay in front with their old moment, so they are ready for the next call.
            const auto room = static_cast<qsizetype>(maxBytes) - taken.size();
            QByteArray& bytes = m_pending.front().bytes;
            taken += bytes.left(room);
            bytes.remove(0, room);
            if (bytes.isEmpty())
                m_pending.erase(m_pending.begin());
        }
        return taken;
    }
    // The moment may lie in the past when due bytes have not been taken yet.
    [[nodiscard]] std::optional<std::int64_t> nextAnswerAtMs() const override
    {
        if (m_pending.empty())
            return std::nullopt;
        return m_pending.front().atMs;
    }
    [[nodiscard]] bool isGone() const override { return false; }

    [[nodiscard]] const std::vector<Written>& written() const { return m_written; }
    // Matches whole writes only; a write that merely contains the bytes is not counted.
    [[nodiscard]] std::vector<std::int64_t> timesOf(const QByteArray& bytes) const
    {
        std::vector<std::int64_t> times;
        for (const Written& each : m_written) {
            if (each.bytes == bytes)
                times.push_back(each.atMs);
        }
        return times;
    }

private:
    Clock& m_clock;
    Script m_script;
    std::vector<Written> m_written;
    std::vector<Written> m_pending;  // bursts in the order they go out, each with its moment
};

// A frame as the device sends it: ':', the length, the data, the checksum.
inline QByteArray deviceFrame(const QByteArray& data)
{
    QByteArray frame;
    frame += ':';
    // The length is a single byte, so data must not exceed 255 bytes.
    frame += static_cast<char>(data.size());
    frame += data;
    // Subtracting each byte makes the whole frame, checksum included, add up to 0 modulo 256. For
    // empty data the bytes are 0x3A and 0x00, which gives the checksum 0xC6.
    std::uint8_t sum = 0;
    for (char c : frame)
        sum = static_cast<std::uint8_t>(sum - static_cast<std::uint8_t>(c));
    frame += static_cast<char>(sum);
    return frame;
}

}  // namespace k5t::test
