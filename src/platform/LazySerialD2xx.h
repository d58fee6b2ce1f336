#pragma once

#include "D2xx.h"

#include <QString>

#include <memory>
#include <mutex>

namespace k5t {

// The cable backend over the system's serial ports, made from the serial module the first time the
// cable is used, so that the program starts without Qt Serial Port and udev. Without the module
// no cable is found, and failure() says why. The job and control threads may each be first.
class LazySerialD2xx final : public D2xx {
public:
    // `moduleFolder` is where the module lies; empty: the program's module folder.
    explicit LazySerialD2xx(QString explicitPortPath = {}, QString moduleFolder = {});
    ~LazySerialD2xx() override;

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

    // Why there is no backend; empty while there is one or none was asked for yet.
    [[nodiscard]] QString failure();

private:
    [[nodiscard]] D2xx* backend();

    const QString m_explicitPortPath;
    const QString m_moduleFolder;
    std::once_flag m_made;
    std::unique_ptr<D2xx> m_backend;  // written once, under m_made
    QString m_failure;                // likewise
};

}  // namespace k5t
