/*
 * Opens an FTDI cable by serial number and sets up its line before handing the handle over. The
 * driver's device list is rebuilt on each call, then the cable is opened and setUpLine applies the
 * settings. Callers differ in the last setting, either latency or timeouts.
 */
#include "CableOpening.h"

#include <algorithm>
#include <cstring>

namespace k5t {

namespace {

[[nodiscard]] bool setUpLine(D2xx& driver, FtHandle handle, LastLineSetting lastSetting)
{
    // Every setting is issued even after one failed, as the driver expects a full set-up.
    const FtStatus baud = driver.FT_SetBaudRate(handle, kLinkBaudRate);
    const FtStatus data =
        driver.FT_SetDataCharacteristics(handle, FtBits8, FtStopBits1, FtParityNone);
    const FtStatus flow = driver.FT_SetFlowControl(handle, FtFlowNone, 0, 0);
    const FtStatus last =
        lastSetting == LastLineSetting::LatencyTimer
            ? driver.FT_SetLatencyTimer(handle, kLinkLatencyMs)
            : driver.FT_SetTimeouts(handle, kControlReadTimeoutMs, kControlWriteTimeoutMs);
    return baud == FtOk && data == FtOk && flow == FtOk && last == FtOk;
}

}  // namespace

// The search stops at the field's end, so a serial that fills it without a terminating zero is
// still read within bounds.
QByteArray serialNumberOf(const FtDeviceRecord& record)
{
    const char* begin = record.serialNumber;
    const char* end = std::find(begin, begin + FtSerialNumberSize, '\0');
    return QByteArray(begin, end - begin);
}

// handle is written only on OPEN_OK; on failure the caller's value stays. deviceList is refilled
// even when a serial is given.
OpenResult openFtdiCable(D2xx& driver, DeviceList& deviceList, const QByteArray& serial,
                         LastLineSetting lastSetting, FtHandle& handle)
{
    std::uint32_t count = 0;
    if (driver.FT_CreateDeviceInfoList(count) != FtOk || count == 0)
        return OPEN_NO_CABLE;
    deviceList.assign(std::max<std::size_t>(kDeviceListRoom, count), FtDeviceRecord{});
    std::uint32_t listed = count;
    if (driver.FT_GetDeviceInfoList(deviceList, listed) != FtOk)
        return OPEN_DRIVER_ERROR;

    // An empty serial means the first cable in driver order.
    const QByteArray toOpen = serial.isEmpty() ? serialNumberOf(deviceList.front()) : serial;
    FtHandle opened = FtHandle::None;
    if (driver.FT_OpenEx(toOpen.constData(), FtOpenBySerialNumber, opened) != FtOk)
        return OPEN_DRIVER_ERROR;
    // A half-configured cable is closed here, as the caller never gets its handle and could not
    // close it.
    if (!setUpLine(driver, opened, lastSetting)) {
        driver.FT_Close(opened);
        return OPEN_DRIVER_ERROR;
    }
    handle = opened;
    return OPEN_OK;
}

OpenResult openControlCable(D2xx& driver, DeviceList& deviceList, FtHandle& handle)
{
    return openFtdiCable(driver, deviceList, {}, LastLineSetting::Timeouts, handle);
}

}  // namespace k5t
