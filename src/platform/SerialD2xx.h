#pragma once

#include "D2xx.h"
#include "FtdiPortListing.h"
#include "SerialCable.h"

#include <QString>

#include <map>
#include <memory>
#include <vector>

namespace k5t {

// The cable backend over the system's serial ports: the FTDI USB-serial ports attached, or the one
// port the user named (a /dev/ttyUSB0, or a pseudo-terminal served by the device emulator).
class SerialD2xx final : public D2xx {
public:
    // With a path, the device list is that one port with its path as the serial number.
    // `sysfsRoot` is where the opened ports read the kernel's attributes of their driver.
    explicit SerialD2xx(QString explicitPortPath = {}, QString sysfsRoot = QStringLiteral("/sys"));
    ~SerialD2xx() override;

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
    [[nodiscard]] std::vector<FtdiPort> currentPorts() const;
    [[nodiscard]] SerialCable* cable(FtHandle handle);

    QString m_explicitPortPath;
    QString m_sysfsRoot;
    std::map<std::uintptr_t, std::unique_ptr<SerialCable>> m_cables;
    std::uintptr_t m_lastHandle = 0;
};

}  // namespace k5t
