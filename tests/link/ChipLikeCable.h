#pragma once

#include "emulator/FtdiChipPackets.h"
#include "platform/AnswerGathering.h"
#include "platform/Clock.h"
#include "platform/D2xx.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

namespace k5t::test {

// One FTDI cable in virtual time, as the serial backend meets it on a real chip: the device's
// answers come in packets at the chip's latency ticks, some cut in two, and every poll gathers
// them as the serial backend does, waiting for the rest of an answer that is not whole yet.
class ChipLikeCable final : public D2xx, private ArrivingBytes {
public:
    static constexpr int kLatencyMs = 100;
    // What the serial backend waits, at most, for the rest of an answer on a 100 ms timer.
    static constexpr int kQuietMs = kLatencyMs + 5;

    ChipLikeCable(VirtualClock& clock, EmulatedDevice& device, int splitEvery)
        : m_clock(clock), m_chip(device, clock, kLatencyMs, splitEvery)
    {
        m_gathering.setQuietNs(std::int64_t{kQuietMs} * 1'000'000);
    }

    [[nodiscard]] const FtdiChipPackets& chip() const { return m_chip; }

    FtStatus FT_CreateDeviceInfoList(std::uint32_t& count) override
    {
        count = 1;
        return FtOk;
    }
    FtStatus FT_GetDeviceInfoList(std::span<FtDeviceRecord> list, std::uint32_t& count) override
    {
        count = list.empty() ? 0 : 1;
        if (count > 0) {
            list[0] = FtDeviceRecord{};
            std::strcpy(list[0].serialNumber, "CHIP");
        }
        return FtOk;
    }
    FtStatus FT_OpenEx(const char*, std::uint32_t, FtHandle& handle) override
    {
        handle = FtHandle{1};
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
    FtStatus FT_SetTimeouts(FtHandle, std::uint32_t, std::uint32_t) override { return FtOk; }
    FtStatus FT_GetStatus(FtHandle, std::uint32_t& rxBytes, std::uint32_t& txBytes,
                          std::uint32_t& eventStatus) override
    {
        rxBytes = m_gathering.bytesWaiting().value_or(0);
        txBytes = 0;
        eventStatus = 0;
        return FtOk;
    }
    FtStatus FT_Read(FtHandle, void* buffer, std::uint32_t bytesToRead,
                     std::uint32_t& bytesReturned) override
    {
        bytesReturned = m_gathering.take(static_cast<std::uint8_t*>(buffer), bytesToRead);
        return FtOk;
    }
    FtStatus FT_Write(FtHandle, const void* buffer, std::uint32_t bytesToWrite,
                      std::uint32_t& bytesWritten) override
    {
        m_chip.receive({static_cast<const std::uint8_t*>(buffer), bytesToWrite});
        bytesWritten = bytesToWrite;
        return FtOk;
    }
    FtStatus FT_Close(FtHandle) override { return FtOk; }
    void setAnswerCompleteness(FtHandle, AnswerCompleteness isComplete) override
    {
        m_gathering.setAnswerCompleteness(std::move(isComplete));
    }

private:
    // Waiting passes in virtual time, up to the next packet or to the end of the wait.
    std::optional<QByteArray> arrived(std::int64_t waitNs) override
    {
        std::int64_t now = m_clock.tickMs();
        const std::int64_t until = now + (waitNs + 999'999) / 1'000'000;
        while (m_chip.bytesReady() == 0 && now < until) {
            const std::optional<std::int64_t> next = m_chip.nextAnswerAtMs();
            const std::int64_t to = next && *next > now && *next < until ? *next : until;
            m_clock.advanceMs(to - now);
            now = to;
        }
        return m_chip.takeReady(m_chip.bytesReady());
    }
    std::int64_t nowNs() const override { return m_clock.tickMs() * 1'000'000; }

    VirtualClock& m_clock;
    FtdiChipPackets m_chip;
    AnswerGathering m_gathering{*this};
};

}  // namespace k5t::test
