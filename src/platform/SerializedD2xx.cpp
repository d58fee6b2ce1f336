/*
 * Forwards each driver call to the wrapped backend while holding one mutex, so that calls from
 * several threads reach it one after another. Arguments, output references and status codes pass
 * through untouched, and no handle is tracked here. The lock covers a single call, not a sequence:
 * between an open and the settings that follow it, another thread's call may come in. The mutex is
 * not recursive, so the backend must not call back into this object from within a call.
 */
#include "SerializedD2xx.h"

#include <utility>

namespace k5t {

FtStatus SerializedD2xx::FT_CreateDeviceInfoList(std::uint32_t& count)
{
    const std::lock_guard guard(m_mutex);
    return m_driver.FT_CreateDeviceInfoList(count);
}

FtStatus SerializedD2xx::FT_GetDeviceInfoList(std::span<FtDeviceRecord> list, std::uint32_t& count)
{
    const std::lock_guard guard(m_mutex);
    // The lock was free since the caller asked for the count, so another thread may have had the
    // driver rebuild its list in between.
    return m_driver.FT_GetDeviceInfoList(list, count);
}

FtStatus SerializedD2xx::FT_OpenEx(const char* arg, std::uint32_t flags, FtHandle& handle)
{
    const std::lock_guard guard(m_mutex);
    return m_driver.FT_OpenEx(arg, flags, handle);
}

FtStatus SerializedD2xx::FT_SetBaudRate(FtHandle handle, std::uint32_t baudRate)
{
    const std::lock_guard guard(m_mutex);
    return m_driver.FT_SetBaudRate(handle, baudRate);
}

FtStatus SerializedD2xx::FT_SetDataCharacteristics(FtHandle handle, std::uint8_t wordLength,
                                                   std::uint8_t stopBits, std::uint8_t parity)
{
    const std::lock_guard guard(m_mutex);
    return m_driver.FT_SetDataCharacteristics(handle, wordLength, stopBits, parity);
}

FtStatus SerializedD2xx::FT_SetFlowControl(FtHandle handle, std::uint16_t flowControl,
                                           std::uint8_t xon, std::uint8_t xoff)
{
    const std::lock_guard guard(m_mutex);
    return m_driver.FT_SetFlowControl(handle, flowControl, xon, xoff);
}

FtStatus SerializedD2xx::FT_SetLatencyTimer(FtHandle handle, std::uint8_t ms)
{
    const std::lock_guard guard(m_mutex);
    return m_driver.FT_SetLatencyTimer(handle, ms);
}

FtStatus SerializedD2xx::FT_SetTimeouts(FtHandle handle, std::uint32_t readTimeoutMs,
                                        std::uint32_t writeTimeoutMs)
{
    const std::lock_guard guard(m_mutex);
    return m_driver.FT_SetTimeouts(handle, readTimeoutMs, writeTimeoutMs);
}

FtStatus SerializedD2xx::FT_GetStatus(FtHandle handle, std::uint32_t& rxBytes,
                                      std::uint32_t& txBytes, std::uint32_t& eventStatus)
{
    const std::lock_guard guard(m_mutex);
    return m_driver.FT_GetStatus(handle, rxBytes, txBytes, eventStatus);
}

FtStatus SerializedD2xx::FT_Read(FtHandle handle, void* buffer, std::uint32_t bytesToRead,
                                 std::uint32_t& bytesReturned)
{
    const std::lock_guard guard(m_mutex);
    // The lock is held until the driver returns, so a read that waits for bytes holds up the calls
    // of other threads, FT_Close included, for that long.
    return m_driver.FT_Read(handle, buffer, bytesToRead, bytesReturned);
}

FtStatus SerializedD2xx::FT_Write(FtHandle handle, const void* buffer, std::uint32_t bytesToWrite,
                                  std::uint32_t& bytesWritten)
{
    const std::lock_guard guard(m_mutex);
    return m_driver.FT_Write(handle, buffer, bytesToWrite, bytesWritten);
}

FtStatus SerializedD2xx::FT_Close(FtHandle handle)
{
    const std::lock_guard guard(m_mutex);
    return m_driver.FT_Close(handle);
}

void SerializedD2xx::setAnswerCompleteness(FtHandle handle, AnswerCompleteness isComplete)
{
    const std::lock_guard guard(m_mutex);
    // Only the hand-over happens here. If the driver later runs this function inside a read, it
    // runs with the mutex held and must not call this object.
    m_driver.setAnswerCompleteness(handle, std::move(isComplete));
}

}  // namespace k5t
