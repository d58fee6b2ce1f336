#pragma once

#include "EmulatedDevice.h"
#include "platform/Clock.h"
#include "platform/D2xx.h"

#include <QByteArray>

#include <set>
#include <vector>

namespace k5t {

// The cable backend for tests and the demo: cables "attached" by serial number, each leading to an
// emulated device that answers in the clock's time. Any driver call can be made to fail, and what
// the program did with the cable (line settings, opens, closes) is kept for the test to look at.
class EmulatedD2xx final : public D2xx {
public:
    enum class Call {
        CreateDeviceInfoList,
        GetDeviceInfoList,
        OpenEx,
        SetBaudRate,
        SetDataCharacteristics,
        SetFlowControl,
        SetLatencyTimer,
        SetTimeouts,
        GetStatus,
        Read,
        Write,
        Close,
    };

    struct LineSettings {
        std::uint32_t baudRate = 0;
        std::uint8_t wordLength = 0;
        std::uint8_t stopBits = 0xFF;
        std::uint8_t parity = 0xFF;
        std::uint16_t flowControl = 0xFFFF;
        int latencyMs = -1;
        int readTimeoutMs = -1;
        int writeTimeoutMs = -1;
    };

    explicit EmulatedD2xx(Clock& clock);

    // The device is not owned; it must outlive the backend's use of it.
    void attach(QByteArray serialNumber, EmulatedDevice& device,
                QByteArray description = "K5T programming cable");
    void detachAll();
    void failCall(Call call) { m_failingCalls.insert(call); }
    // Writes then send only this many bytes (and say so), as a cable with a full buffer does.
    void limitWrites(std::uint32_t bytes) { m_writeLimit = bytes; }

    [[nodiscard]] int openCount() const { return m_openCount; }
    [[nodiscard]] int closeCount() const { return m_closeCount; }
    [[nodiscard]] int openHandleCount() const;
    [[nodiscard]] const QByteArray& lastOpenedSerial() const { return m_lastOpenedSerial; }
    [[nodiscard]] const LineSettings& lastLineSettings() const { return m_settings; }
    [[nodiscard]] int callCount(Call call) const;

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

private:
    struct Cable {
        QByteArray serialNumber;
        QByteArray description;
        EmulatedDevice* device = nullptr;
    };
    struct OpenCable {
        EmulatedDevice* device = nullptr;
        std::uint32_t readTimeoutMs = 0;
        bool open = false;
    };

    [[nodiscard]] bool fails(Call call);
    [[nodiscard]] OpenCable* openCable(FtHandle handle);
    [[nodiscard]] EmulatedDevice* workingDevice(FtHandle handle);
    void waitForBytes(const EmulatedDevice& device, std::uint32_t wanted, std::uint32_t timeoutMs);

    Clock& m_clock;
    std::vector<Cable> m_cables;
    std::vector<OpenCable> m_handles;  // handle value n is m_handles[n - 1]
    std::set<Call> m_failingCalls;
    std::vector<int> m_callCounts;
    std::uint32_t m_writeLimit = UINT32_MAX;
    LineSettings m_settings;
    QByteArray m_lastOpenedSerial;
    int m_openCount = 0;
    int m_closeCount = 0;
};

}  // namespace k5t
