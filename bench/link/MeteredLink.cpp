/*
 * Hands each driver call on to the wrapped backend with its arguments and returns the backend's
 * status, so an exchange runs as it would without the meter. Only reading and writing add to the
 * totals, and they do so after the backend has answered. The completeness rule given for a handle
 * is kept here as well as passed on, and later reads are judged by it.
 */
#include "MeteredLink.h"

#include <utility>

namespace k5t::bench {

FtStatus MeteredD2xx::FT_CreateDeviceInfoList(std::uint32_t& count)
{
    return m_inner.FT_CreateDeviceInfoList(count);
}

FtStatus MeteredD2xx::FT_GetDeviceInfoList(std::span<FtDeviceRecord> list, std::uint32_t& count)
{
    return m_inner.FT_GetDeviceInfoList(list, count);
}

FtStatus MeteredD2xx::FT_OpenEx(const char* arg, std::uint32_t flags, FtHandle& handle)
{
    return m_inner.FT_OpenEx(arg, flags, handle);
}

FtStatus MeteredD2xx::FT_SetBaudRate(FtHandle handle, std::uint32_t baudRate)
{
    return m_inner.FT_SetBaudRate(handle, baudRate);
}

FtStatus MeteredD2xx::FT_SetDataCharacteristics(FtHandle handle, std::uint8_t wordLength,
                                                std::uint8_t stopBits, std::uint8_t parity)
{
    return m_inner.FT_SetDataCharacteristics(handle, wordLength, stopBits, parity);
}

FtStatus MeteredD2xx::FT_SetFlowControl(FtHandle handle, std::uint16_t flowControl,
                                        std::uint8_t xon, std::uint8_t xoff)
{
    return m_inner.FT_SetFlowControl(handle, flowControl, xon, xoff);
}

FtStatus MeteredD2xx::FT_SetLatencyTimer(FtHandle handle, std::uint8_t ms)
{
    return m_inner.FT_SetLatencyTimer(handle, ms);
}

FtStatus MeteredD2xx::FT_SetTimeouts(FtHandle handle, std::uint32_t readTimeoutMs,
                                     std::uint32_t writeTimeoutMs)
{
    return m_inner.FT_SetTimeouts(handle, readTimeoutMs, writeTimeoutMs);
}

FtStatus MeteredD2xx::FT_GetStatus(FtHandle handle, std::uint32_t& rxBytes, std::uint32_t& txBytes,
                                   std::uint32_t& eventStatus)
{
    return m_inner.FT_GetStatus(handle, rxBytes, txBytes, eventStatus);
}

FtStatus MeteredD2xx::FT_Read(FtHandle handle, void* buffer, std::uint32_t bytesToRead,
                              std::uint32_t& bytesReturned)
{
    const FtStatus status = m_inner.FT_Read(handle, buffer, bytesToRead, bytesReturned);
    // A failed read, or one that brought no bytes, is not an answer and leaves the totals alone.
    if (status != FtOk || bytesReturned == 0)
        return status;
    m_read += bytesReturned;
    // Each read that brings bytes counts as one answer. A 9-byte answer fetched as 5 and then 4
    // bytes adds 9 to the bytes but 2 to the answers, and each piece is judged by itself.
    ++m_answersRead;
    // Until a rule is set, answers are counted but none is counted as whole.
    if (m_isWhole && m_isWhole({static_cast<const std::uint8_t*>(buffer), bytesReturned}))
        ++m_wholeAnswersRead;
    return status;
}

FtStatus MeteredD2xx::FT_Write(FtHandle handle, const void* buffer, std::uint32_t bytesToWrite,
                               std::uint32_t& bytesWritten)
{
    const FtStatus status = m_inner.FT_Write(handle, buffer, bytesToWrite, bytesWritten);
    // Adds what the backend reports as written, which may be less than was asked.
    if (status == FtOk)
        m_written += bytesWritten;
    return status;
}

FtStatus MeteredD2xx::FT_Close(FtHandle handle)
{
    return m_inner.FT_Close(handle);
}

void MeteredD2xx::setAnswerCompleteness(FtHandle handle, AnswerCompleteness isComplete)
{
    // The copy must be made before the move below, which may leave the parameter empty. One rule
    // serves all handles, and the latest replaces the one before.
    m_isWhole = isComplete;
    m_inner.setAnswerCompleteness(handle, std::move(isComplete));
}

}  // namespace k5t::bench
