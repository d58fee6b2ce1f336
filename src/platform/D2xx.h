#pragma once

#include "AnswerCompleteness.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace k5t {

// The FTDI D2XX driver calls the program makes, as an interface of our own: the serial backend
// drives a USB-serial port, the emulated backend a device model in virtual time. Every call returns
// a status; FtOk (0) means success, any other value is a failure the caller only compares with 0.
using FtStatus = std::uint32_t;

inline constexpr FtStatus FtOk = 0;
inline constexpr FtStatus FtInvalidHandle = 1;
inline constexpr FtStatus FtDeviceNotFound = 2;
inline constexpr FtStatus FtDeviceNotOpened = 3;
inline constexpr FtStatus FtIoError = 4;
inline constexpr FtStatus FtInvalidParameter = 6;
inline constexpr FtStatus FtOtherError = 18;

// An open cable. A distinct type, so a count or a flag is never passed where a handle belongs.
enum class FtHandle : std::uintptr_t {
    None = 0
};

// FT_OpenEx's flag: the argument is a serial number text.
inline constexpr std::uint32_t FtOpenBySerialNumber = 1;

inline constexpr std::uint8_t FtBits8 = 8;
inline constexpr std::uint8_t FtStopBits1 = 0;
inline constexpr std::uint8_t FtParityNone = 0;
inline constexpr std::uint16_t FtFlowNone = 0;

inline constexpr std::size_t FtSerialNumberSize = 16;
inline constexpr std::size_t FtDescriptionSize = 64;

// One attached device as FT_GetDeviceInfoList reports it. Texts are zero-terminated inside their
// fields; only the serial number is used to open a cable.
struct FtDeviceRecord {
    std::uint32_t flags = 0;
    std::uint32_t type = 0;
    std::uint32_t id = 0;
    std::uint32_t locationId = 0;
    char serialNumber[FtSerialNumberSize] = {};
    char description[FtDescriptionSize] = {};
    FtHandle handle = FtHandle::None;
};
static_assert(sizeof(FtDeviceRecord::serialNumber) == 16);
static_assert(sizeof(FtDeviceRecord::description) == 64);

class D2xx {
public:
    virtual ~D2xx() = default;

    // count: the number of attached devices.
    [[nodiscard]] virtual FtStatus FT_CreateDeviceInfoList(std::uint32_t& count) = 0;
    // Fills at most list.size() records in driver order and sets count to the number filled, so a
    // list sized from FT_CreateDeviceInfoList's count is never overrun, whatever is attached since.
    [[nodiscard]] virtual FtStatus FT_GetDeviceInfoList(std::span<FtDeviceRecord> list,
                                                        std::uint32_t& count) = 0;
    // arg: a zero-terminated serial number when flags is FtOpenBySerialNumber.
    [[nodiscard]] virtual FtStatus FT_OpenEx(const char* arg, std::uint32_t flags,
                                             FtHandle& handle) = 0;
    [[nodiscard]] virtual FtStatus FT_SetBaudRate(FtHandle handle, std::uint32_t baudRate) = 0;
    [[nodiscard]] virtual FtStatus FT_SetDataCharacteristics(FtHandle handle,
                                                             std::uint8_t wordLength,
                                                             std::uint8_t stopBits,
                                                             std::uint8_t parity) = 0;
    [[nodiscard]] virtual FtStatus FT_SetFlowControl(FtHandle handle, std::uint16_t flowControl,
                                                     std::uint8_t xon, std::uint8_t xoff) = 0;
    [[nodiscard]] virtual FtStatus FT_SetLatencyTimer(FtHandle handle, std::uint8_t ms) = 0;
    [[nodiscard]] virtual FtStatus FT_SetTimeouts(FtHandle handle, std::uint32_t readTimeoutMs,
                                                  std::uint32_t writeTimeoutMs) = 0;
    // rxBytes: bytes received and waiting to be read; txBytes: bytes waiting to be sent.
    [[nodiscard]] virtual FtStatus FT_GetStatus(FtHandle handle, std::uint32_t& rxBytes,
                                                std::uint32_t& txBytes,
                                                std::uint32_t& eventStatus) = 0;
    // Delivers at most bytesToRead bytes. With a read timeout set it waits up to that long for them
    // and returns what has arrived; without one it returns what is waiting.
    [[nodiscard]] virtual FtStatus FT_Read(FtHandle handle, void* buffer, std::uint32_t bytesToRead,
                                           std::uint32_t& bytesReturned) = 0;
    [[nodiscard]] virtual FtStatus FT_Write(FtHandle handle, const void* buffer,
                                            std::uint32_t bytesToWrite,
                                            std::uint32_t& bytesWritten) = 0;
    // The status of a close is of no use to anyone; it is returned for completeness.
    virtual FtStatus FT_Close(FtHandle handle) = 0;

    // No driver call: the exchange in progress on the cable says what a whole answer is, so that a
    // backend whose bytes come in pieces stops waiting for more as soon as it has one. A backend
    // that hands over every answer whole has no use for it.
    virtual void setAnswerCompleteness(FtHandle handle, AnswerCompleteness isComplete)
    {
        (void)handle;
        (void)isComplete;
    }
};

}  // namespace k5t
