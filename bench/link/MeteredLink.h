/*
 * Wraps the clock and the cable driver that an exchange runs on, so that its time can be split
 * into requested sleeps and bytes on the wire. Both wrappers implement the ordinary interfaces,
 * and the exchange code needs no change to be measured. Totals start at zero and are never reset,
 * so each measurement needs a new pair. They are plain integers without locking, to be read once
 * the exchange has ended.
 */
#pragma once

#include "platform/Clock.h"
#include "platform/D2xx.h"

#include <cstdint>

namespace k5t::bench {

// A clock that sleeps for real and adds up what the protocol asked to sleep.
class MeteredClock final : public Clock {
public:
    [[nodiscard]] QDateTime now() const override { return m_real.now(); }
    [[nodiscard]] std::int64_t tickMs() const override { return m_real.tickMs(); }
    void sleepMs(int ms) override
    {
        // Adds the time asked for, not the time slept: if sleepMs(10) takes 11 ms, the total grows
        // by 10 and the extra millisecond shows up only in the wall time.
        m_sleptMs += ms;
        m_real.sleepMs(ms);
    }
    [[nodiscard]] std::int64_t sleptMs() const { return m_sleptMs; }

private:
    RealClock m_real;
    std::int64_t m_sleptMs = 0;
};

// Passes every call to the real backend, counts the bytes that crossed the line, and judges each
// answer read by what the exchange said a whole answer is.
class MeteredD2xx final : public D2xx {
public:
    // Keeps a reference and does not own the backend, which must outlive this object.
    explicit MeteredD2xx(D2xx& inner) : m_inner(inner) {}

    // Both directions together, since each byte takes wire time whichever way it goes: 400 written
    // and 9 read give 409.
    [[nodiscard]] std::uint64_t bytesOnTheLine() const { return m_written + m_read; }
    [[nodiscard]] int answersRead() const { return m_answersRead; }
    // Never more than answersRead(); the two are equal when every answer passed the completeness
    // rule.
    [[nodiscard]] int wholeAnswersRead() const { return m_wholeAnswersRead; }

    FtStatus FT_CreateDeviceInfoList(std::uint32_t& count) override;
    FtStatus FT_GetDeviceInfoList(std::span<FtDeviceRecord> list, std::uint32_t& count) override;
    FtStatus FT_OpenEx(const char* arg, std::uint32_t flags, FtHandle& handle) override;
    FtStatus FT_SetBaudRate(FtHandle handle, std::uint32_t baudRate) override;
    FtStatus FT_SetDataCharacteristics(FtHandle handle, std::uint8_t wordLength,
                                       std::uint8_t stopBits, std::uint8_t parity) override;
    FtStatus FT_SetFlowControl(FtHandle handle, std::uint16_t flowControl, std::uint8_t xon,
                               std::uint8_t xoff) override;
    FtStatus FT_SetLatencyTimer(FtHandle handle, std::uint8_t ms) override;
    FtStatus FT_SetTimeouts(FtHandle handle, std::uint32_t readTimeoutMs,
                            std::uint32_t writeTimeoutMs) override;
    FtStatus FT_GetStatus(FtHandle handle, std::uint32_t& rxBytes, std::uint32_t& txBytes,
                          std::uint32_t& eventStatus) override;
    FtStatus FT_Read(FtHandle handle, void* buffer, std::uint32_t bytesToRead,
                     std::uint32_t& bytesReturned) override;
    FtStatus FT_Write(FtHandle handle, const void* buffer, std::uint32_t bytesToWrite,
                      std::uint32_t& bytesWritten) override;
    FtStatus FT_Close(FtHandle handle) override;
    void setAnswerCompleteness(FtHandle handle, AnswerCompleteness isComplete) override;

private:
    D2xx& m_inner;
    std::uint64_t m_written = 0;
    std::uint64_t m_read = 0;
    // Empty until the exchange calls setAnswerCompleteness.
    AnswerCompleteness m_isWhole;
    int m_answersRead = 0;
    int m_wholeAnswersRead = 0;
};

}  // namespace k5t::bench
