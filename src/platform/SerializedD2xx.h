#pragma once

#include "platform/D2xx.h"

#include <mutex>

namespace k5t {

// The jobs' cable as the window shares it: a stopped job still winding down, the job that replaced
// it and the cable choice on the user-interface thread may all call the driver at once, and neither
// backend keeps its own books safe across threads. One call at a time goes through.
class SerializedD2xx final : public D2xx {
public:
    explicit SerializedD2xx(D2xx& driver) : m_driver(driver) {}

    [[nodiscard]] FtStatus FT_CreateDeviceInfoList(std::uint32_t& count) override;
    [[nodiscard]] FtStatus FT_GetDeviceInfoList(std::span<FtDeviceRecord> list,
                                                std::uint32_t& count) override;
    [[nodiscard]] FtStatus FT_OpenEx(const char* arg, std::uint32_t flags,
                                     FtHandle& handle) override;
    [[nodiscard]] FtStatus FT_SetBaudRate(FtHandle handle, std::uint32_t baudRate) override;
    [[nodiscard]] FtStatus FT_SetDataCharacteristics(FtHandle handle, std::uint8_t wordLength,
                                                     std::uint8_t stopBits,
                                                     std::uint8_t parity) override;
    [[nodiscard]] FtStatus FT_SetFlowControl(FtHandle handle, std::uint16_t flowControl,
                                             std::uint8_t xon, std::uint8_t xoff) override;
    [[nodiscard]] FtStatus FT_SetLatencyTimer(FtHandle handle, std::uint8_t ms) override;
    [[nodiscard]] FtStatus FT_SetTimeouts(FtHandle handle, std::uint32_t readTimeoutMs,
                                          std::uint32_t writeTimeoutMs) override;
    [[nodiscard]] FtStatus FT_GetStatus(FtHandle handle, std::uint32_t& rxBytes,
                                        std::uint32_t& txBytes,
                                        std::uint32_t& eventStatus) override;
    [[nodiscard]] FtStatus FT_Read(FtHandle handle, void* buffer, std::uint32_t bytesToRead,
                                   std::uint32_t& bytesReturned) override;
    [[nodiscard]] FtStatus FT_Write(FtHandle handle, const void* buffer, std::uint32_t bytesToWrite,
                                    std::uint32_t& bytesWritten) override;
    FtStatus FT_Close(FtHandle handle) override;
    void setAnswerCompleteness(FtHandle handle, AnswerCompleteness isComplete) override;

private:
    D2xx& m_driver;
    std::mutex m_mutex;
};

}  // namespace k5t
