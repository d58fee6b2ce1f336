/*
 * Plays the D2xx driver for one cable whose input is a queue of bytes, each stamped with the
 * virtual tick at which it becomes readable. A test, or the responder called from FT_Write, fills
 * the queue through arrive(); FT_GetStatus counts the bytes that are due and FT_Read takes them,
 * moving the shared clock forward when none is due yet. The packet builders at the end make
 * checksummed answers to hand to arrive(). Bytes have to be queued in the order of their ticks,
 * because reads take from the front while the count of due bytes covers the whole queue.
 */
#pragma once

#include "platform/Clock.h"
#include "platform/D2xx.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <functional>
#include <set>
#include <vector>

namespace k5t::test {

using Bytes = std::vector<std::uint8_t>;

// One cable with a scripted device behind it, in virtual time: bytes arrive at given ticks, a read
// with the 50 ms timeout passes virtual time until a byte is there, and every packet written is
// kept. A responder may schedule answers as packets are written. Single-threaded.
class FakeControlCable final : public D2xx {
public:
    enum class Call {
        List,
        Open,
        Status,
        Read,
        Write
    };

    explicit FakeControlCable(VirtualClock& clock) : m_clock(clock) {}

    std::function<void(const Bytes& packet)> responder;
    bool attached = true;
    // A call named here returns failureStatus until it is taken out again, and leaves the queue,
    // the handle and the written packets as they were.
    std::set<Call> failing;
    FtStatus failureStatus = FtIoError;

    void arrive(const Bytes& bytes, std::int64_t afterMs = 0, std::int64_t gapMs = 0)
    {
        // The first byte is due afterMs from now and each later one gapMs after the one before:
        // three bytes at tick 100 with 10 and 5 are due at 110, 115 and 120. With no gap the whole
        // packet is due at once.
        std::int64_t at = m_clock.tickMs() + afterMs;
        for (const std::uint8_t byte : bytes) {
            m_incoming.push_back({byte, at});
            at += gapMs;
        }
    }

    // Entry i was written at writtenAtMs[i]; a failed write adds to neither.
    std::vector<Bytes> written;
    std::vector<std::int64_t> writtenAtMs;
    // Counted on the worker's thread, read by the test's.
    std::atomic<int> reads = 0;
    std::atomic<int> opens = 0;
    std::atomic<int> closes = 0;
    // Zero until FT_SetTimeouts is called, and with zero FT_Read returns at once without moving
    // the clock.
    std::uint32_t readTimeoutMs = 0;
    std::uint32_t writeTimeoutMs = 0;
    FtHandle openHandle = FtHandle::None;

    FtStatus FT_CreateDeviceInfoList(std::uint32_t& count) override
    {
        // Call::List does not reach this call; it fails only the one that fills the list.
        count = attached ? 1 : 0;
        return FtOk;
    }
    FtStatus FT_GetDeviceInfoList(std::span<FtDeviceRecord> list, std::uint32_t& count) override
    {
        if (failing.contains(Call::List))
            return failureStatus;
        // A list without room gives a count of 0 even with the cable attached, so nothing is
        // written past its end.
        count = attached && !list.empty() ? 1 : 0;
        if (count == 1)
            std::strcpy(list[0].serialNumber, "FT1CTRL");
        return FtOk;
    }
    FtStatus FT_OpenEx(const char*, std::uint32_t, FtHandle& handle) override
    {
        if (failing.contains(Call::Open))
            return failureStatus;
        ++opens;
        // The number of opens so far serves as the handle, so a reopened cable gets a different
        // one: 1 first, then 2.
        handle = openHandle = static_cast<FtHandle>(opens.load());
        return FtOk;
    }
    FtStatus FT_SetBaudRate(FtHandle, std::uint32_t) override { return FtOk; }
    FtStatus FT_SetDataCharacteristics(FtHandle, std::uint8_t, std::uint8_t, std::uint8_t) override
    {
        return FtOk;
    }
    FtStatus FT_SetFlowControl(FtHandle, std::uint16_t, std::uint8_t, std::uint8_t) override
    {
        return FtOk;
    }
    FtStatus FT_SetLatencyTimer(FtHandle, std::uint8_t) override { return FtOk; }
    FtStatus FT_SetTimeouts(FtHandle, std::uint32_t readMs, std::uint32_t writeMs) override
    {
        readTimeoutMs = readMs;
        writeTimeoutMs = writeMs;
        return FtOk;
    }
    FtStatus FT_GetStatus(FtHandle, std::uint32_t& rx, std::uint32_t& tx,
                          std::uint32_t& events) override
    {
        if (failing.contains(Call::Status))
            return failureStatus;
        rx = static_cast<std::uint32_t>(arrivedCount());
        tx = events = 0;
        return FtOk;
    }
    FtStatus FT_Read(FtHandle, void* buffer, std::uint32_t wanted, std::uint32_t& got) override
    {
        ++reads;
        if (failing.contains(Call::Read))
            return failureStatus;
        // The wait goes to the front byte's tick or to the deadline, whichever is sooner. At tick
        // 100 with a 50 ms timeout, a byte due at 120 moves the clock by 20, and one due at 200
        // moves it by 50 and leaves got at 0. If some bytes are due but fewer than wanted, the
        // front tick is not in the future, max() makes the step 0 and the read returns short.
        if (arrivedCount() < wanted && readTimeoutMs > 0) {
            const std::int64_t deadline = m_clock.tickMs() + readTimeoutMs;
            const std::int64_t next = m_incoming.empty() ? deadline : m_incoming.front().atMs;
            m_clock.advanceMs(
                std::max<std::int64_t>(0, std::min(next, deadline) - m_clock.tickMs()));
        }
        got = 0;
        auto* out = static_cast<std::uint8_t*>(buffer);
        while (got < wanted && arrivedCount() > 0) {
            out[got++] = m_incoming.front().byte;
            m_incoming.pop_front();
        }
        return FtOk;
    }
    FtStatus FT_Write(FtHandle, const void* buffer, std::uint32_t size,
                      std::uint32_t& done) override
    {
        if (failing.contains(Call::Write))
            return failureStatus;
        const auto* bytes = static_cast<const std::uint8_t*>(buffer);
        written.emplace_back(bytes, bytes + size);
        writtenAtMs.push_back(m_clock.tickMs());
        done = size;
        // Called after the packet is logged, so the responder can count it with countWritten(),
        // and what it schedules is timed from the tick of this write.
        if (responder)
            responder(written.back());
        return FtOk;
    }
    FtStatus FT_Close(FtHandle) override
    {
        ++closes;
        openHandle = FtHandle::None;
        return FtOk;
    }

    [[nodiscard]] int countWritten(std::uint8_t code) const
    {
        // The command code is the second byte, after the header; a packet too short to have one is
        // not counted.
        return static_cast<int>(std::count_if(written.begin(), written.end(), [&](const Bytes& p) {
            return p.size() > 1 && p[1] == code;
        }));
    }

private:
    struct Incoming {
        std::uint8_t byte;
        std::int64_t atMs;
    };

    [[nodiscard]] std::size_t arrivedCount() const
    {
        return static_cast<std::size_t>(
            std::count_if(m_incoming.begin(), m_incoming.end(),
                          [&](const Incoming& in) { return in.atMs <= m_clock.tickMs(); }));
    }

    // Held by reference: the clock has to outlive the cable.
    VirtualClock& m_clock;
    std::deque<Incoming> m_incoming;
};

// An answer packet with its checksum: 0xAD, the code, the data, FrameChecksum.
inline Bytes answerPacket(std::uint8_t code, const Bytes& data)
{
    Bytes packet;
    packet.reserve(data.size() + 3);
    packet.push_back(0xAD);
    packet.push_back(code);
    for (const std::uint8_t byte : data)
        packet.push_back(byte);
    // Subtracting each byte makes the whole packet add up to 0 modulo 256. For code 3 without
    // data, 0xAD + 0x03 is 0xB0, so the last byte is 0x50.
    unsigned sum = 0;
    for (const std::uint8_t byte : packet)
        sum -= byte;
    packet.push_back(static_cast<std::uint8_t>(sum & 0xFF));
    return packet;
}

inline Bytes stateAnswer(std::uint8_t outputs, std::uint8_t flags, std::uint16_t loop1,
                         std::uint16_t loop2)
{
    // Loop values go low byte first: 4700 is 0x125C and is sent as 5C 12.
    return answerPacket(
        1, {outputs, flags, static_cast<std::uint8_t>(loop1 & 0xFF),
            static_cast<std::uint8_t>(loop1 >> 8), static_cast<std::uint8_t>(loop2 & 0xFF),
            static_cast<std::uint8_t>(loop2 >> 8)});
}

}  // namespace k5t::test
