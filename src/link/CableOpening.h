#pragma once

#include "LinkResults.h"
#include "platform/D2xx.h"

#include <QByteArray>

#include <vector>

namespace k5t {

// Room every owner keeps for the device list; it grows when more devices are attached, so the
// driver never writes past its end.
inline constexpr std::size_t kDeviceListRoom = 10;
using DeviceList = std::vector<FtDeviceRecord>;

// The two owners of a cable differ only in their last line setting: the programming link sets the
// latency timer, the control worker read and write timeouts.
enum class LastLineSetting {
    LatencyTimer,
    Timeouts
};

inline constexpr std::uint32_t kLinkBaudRate = 19200;
inline constexpr std::uint8_t kLinkLatencyMs = 100;
inline constexpr std::uint32_t kControlReadTimeoutMs = 50;
inline constexpr std::uint32_t kControlWriteTimeoutMs = 4;

// Lists the attached devices into deviceList, opens `serial` (the first listed device when empty)
// and sets up its line. On OPEN_OK `handle` is the open cable; otherwise it is left as it was and
// nothing stays open.
[[nodiscard]] OpenResult openFtdiCable(D2xx& driver, DeviceList& deviceList,
                                       const QByteArray& serial, LastLineSetting lastSetting,
                                       FtHandle& handle);

// The control worker's open: always the first listed cable, with the control link's timeouts.
[[nodiscard]] OpenResult openControlCable(D2xx& driver, DeviceList& deviceList, FtHandle& handle);

// The serial number text of a listed device record.
[[nodiscard]] QByteArray serialNumberOf(const FtDeviceRecord& record);

}  // namespace k5t
