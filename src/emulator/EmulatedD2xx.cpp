/*
 * Implements the D2XX driver calls on top of emulated devices. Attached cables can be listed and
 * opened by serial number; opening one yields a handle that carries its own device pointer and
 * read timeout, and reads, writes and status calls go through it to the device. Driver calls pass
 * through fails, which counts them and can make them fail on request. The line settings are kept
 * once for the whole backend, so they show the last values set through any handle.
 */
#include "EmulatedD2xx.h"

#include <algorithm>
#include <cstring>

namespace k5t {

namespace {

// Close has to stay the last value of Call: m_callCounts gets this many entries and is indexed by
// the enum without a range check.
constexpr int kCallKinds = static_cast<int>(EmulatedD2xx::Call::Close) + 1;

// Text that is too long is cut to N - 1 bytes, so the zero fill leaves a terminator in place: a
// field of 16 keeps at most 15 characters.
template <std::size_t N>
void copyText(char (&field)[N], const QByteArray& text)
{
    std::memset(field, 0, N);
    std::memcpy(field, text.constData(), std::min<std::size_t>(N - 1, text.size()));
}

}  // namespace

EmulatedD2xx::EmulatedD2xx(Clock& clock) : m_clock(clock), m_callCounts(kCallKinds, 0) {}

void EmulatedD2xx::attach(QByteArray serialNumber, EmulatedDevice& device, QByteArray description)
{
    m_cables.push_back({std::move(serialNumber), std::move(description), &device});
}

void EmulatedD2xx::detachAll()
{
    // Handles already open hold their own device pointer and go on working; only listing and new
    // opens are affected.
    m_cables.clear();
}

int EmulatedD2xx::openHandleCount() const
{
    return static_cast<int>(std::count_if(m_handles.begin(), m_handles.end(),
                                          [](const OpenCable& c) { return c.open; }));
}

int EmulatedD2xx::callCount(Call call) const
{
    return m_callCounts[static_cast<std::size_t>(call)];
}

// A call is counted whether or not it is set to fail. The callers put this test first in their
// conditions, so that a call with a bad handle is counted too.
bool EmulatedD2xx::fails(Call call)
{
    ++m_callCounts[static_cast<std::size_t>(call)];
    return m_failingCalls.contains(call);
}

// Handle 0 is never valid, and closed entries stay in the vector so that the later handles keep
// their numbers. The pointer returned is good only until the next FT_OpenEx, which may move the
// entries.
EmulatedD2xx::OpenCable* EmulatedD2xx::openCable(FtHandle handle)
{
    const auto index = static_cast<std::size_t>(handle);
    if (index == 0 || index > m_handles.size() || !m_handles[index - 1].open)
        return nullptr;
    return &m_handles[index - 1];
}

// Gives null for an unknown or closed handle and for a device that is gone. The calls for line
// settings use openCable instead, so they still succeed on a device that is gone.
EmulatedDevice* EmulatedD2xx::workingDevice(FtHandle handle)
{
    OpenCable* cable = openCable(handle);
    return cable && !cable->device->isGone() ? cable->device : nullptr;
}

FtStatus EmulatedD2xx::FT_CreateDeviceInfoList(std::uint32_t& count)
{
    if (fails(Call::CreateDeviceInfoList))
        return FtIoError;
    count = static_cast<std::uint32_t>(m_cables.size());
    return FtOk;
}

FtStatus EmulatedD2xx::FT_GetDeviceInfoList(std::span<FtDeviceRecord> list, std::uint32_t& count)
{
    if (fails(Call::GetDeviceInfoList))
        return FtIoError;
    // A list shorter than the number of cables is filled as far as it goes: with 3 cables and room
    // for 2, count becomes 2.
    count = static_cast<std::uint32_t>(std::min(list.size(), m_cables.size()));
    for (std::size_t i = 0; i < count; ++i) {
        list[i] = FtDeviceRecord{};
        list[i].id = 0x04036001;
        list[i].locationId = static_cast<std::uint32_t>(i + 1);
        copyText(list[i].serialNumber, m_cables[i].serialNumber);
        copyText(list[i].description, m_cables[i].description);
    }
    return FtOk;
}

FtStatus EmulatedD2xx::FT_OpenEx(const char* arg, std::uint32_t flags, FtHandle& handle)
{
    if (fails(Call::OpenEx))
        return FtDeviceNotOpened;
    if (flags != FtOpenBySerialNumber || arg == nullptr)
        return FtInvalidParameter;
    const auto cable = std::find_if(m_cables.begin(), m_cables.end(),
                                    [&](const Cable& c) { return c.serialNumber == arg; });
    if (cable == m_cables.end())
        return FtDeviceNotFound;
    // Each open adds a new handle, even for a cable that is already open. The read timeout starts
    // at 0, so reads do not wait until FT_SetTimeouts has been called.
    m_handles.push_back({cable->device, 0, true});
    handle = static_cast<FtHandle>(m_handles.size());
    m_lastOpenedSerial = cable->serialNumber;
    ++m_openCount;
    return FtOk;
}

FtStatus EmulatedD2xx::FT_SetBaudRate(FtHandle handle, std::uint32_t baudRate)
{
    if (fails(Call::SetBaudRate) || !openCable(handle))
        return FtIoError;
    m_settings.baudRate = baudRate;
    return FtOk;
}

FtStatus EmulatedD2xx::FT_SetDataCharacteristics(FtHandle handle, std::uint8_t wordLength,
                                                 std::uint8_t stopBits, std::uint8_t parity)
{
    if (fails(Call::SetDataCharacteristics) || !openCable(handle))
        return FtIoError;
    m_settings.wordLength = wordLength;
    m_settings.stopBits = stopBits;
    m_settings.parity = parity;
    return FtOk;
}

FtStatus EmulatedD2xx::FT_SetFlowControl(FtHandle handle, std::uint16_t flowControl, std::uint8_t,
                                         std::uint8_t)
{
    if (fails(Call::SetFlowControl) || !openCable(handle))
        return FtIoError;
    m_settings.flowControl = flowControl;
    return FtOk;
}

FtStatus EmulatedD2xx::FT_SetLatencyTimer(FtHandle handle, std::uint8_t ms)
{
    if (fails(Call::SetLatencyTimer) || !openCable(handle))
        return FtIoError;
    m_settings.latencyMs = ms;
    return FtOk;
}

FtStatus EmulatedD2xx::FT_SetTimeouts(FtHandle handle, std::uint32_t readTimeoutMs,
                                      std::uint32_t writeTimeoutMs)
{
    OpenCable* cable = openCable(handle);
    if (fails(Call::SetTimeouts) || !cable)
        return FtIoError;
    // Only the read timeout has an effect, and only on this handle; the write timeout is just
    // recorded.
    cable->readTimeoutMs = readTimeoutMs;
    m_settings.readTimeoutMs = static_cast<int>(readTimeoutMs);
    m_settings.writeTimeoutMs = static_cast<int>(writeTimeoutMs);
    return FtOk;
}

FtStatus EmulatedD2xx::FT_GetStatus(FtHandle handle, std::uint32_t& rxBytes, std::uint32_t& txBytes,
                                    std::uint32_t& eventStatus)
{
    EmulatedDevice* device = workingDevice(handle);
    if (fails(Call::GetStatus) || !device)
        return FtIoError;
    rxBytes = static_cast<std::uint32_t>(device->bytesReady());
    txBytes = 0;
    eventStatus = 0;
    return FtOk;
}

// A read with a timeout passes virtual time the way the driver would spend real time: up to the
// moment the device's next answer goes out, and no further than the timeout.
void EmulatedD2xx::waitForBytes(const EmulatedDevice& device, std::uint32_t wanted,
                                std::uint32_t timeoutMs)
{
    const std::int64_t deadline = m_clock.tickMs() + timeoutMs;
    while (device.bytesReady() < wanted && m_clock.tickMs() < deadline) {
        // With 50 ms allowed at tick 100 and an answer due at 110, this sleeps 10 ms and looks
        // again; with nothing scheduled it sleeps the full 50. The lower bound of 1 ms keeps the
        // loop moving when the answer's tick is not ahead of the clock.
        const std::int64_t next = device.nextAnswerAtMs().value_or(deadline);
        m_clock.sleepMs(static_cast<int>(
            std::clamp<std::int64_t>(std::min(next, deadline) - m_clock.tickMs(), 1, timeoutMs)));
    }
}

FtStatus EmulatedD2xx::FT_Read(FtHandle handle, void* buffer, std::uint32_t bytesToRead,
                               std::uint32_t& bytesReturned)
{
    OpenCable* cable = openCable(handle);
    EmulatedDevice* device = workingDevice(handle);
    if (fails(Call::Read) || !device || buffer == nullptr)
        return FtIoError;
    if (cable->readTimeoutMs > 0)
        waitForBytes(*device, bytesToRead, cable->readTimeoutMs);
    // Running out of time is no error: the read returns FtOk with what has come, possibly 0 bytes.
    // The copy relies on the device handing over no more than bytesToRead.
    const QByteArray bytes = device->takeReady(bytesToRead);
    std::memcpy(buffer, bytes.constData(), static_cast<std::size_t>(bytes.size()));
    bytesReturned = static_cast<std::uint32_t>(bytes.size());
    return FtOk;
}

FtStatus EmulatedD2xx::FT_Write(FtHandle handle, const void* buffer, std::uint32_t bytesToWrite,
                                std::uint32_t& bytesWritten)
{
    EmulatedDevice* device = workingDevice(handle);
    if (fails(Call::Write) || !device || buffer == nullptr)
        return FtIoError;
    // With a limit of 4, a write of 10 bytes passes on 4, reports 4 and still returns FtOk; the
    // rest is left to the caller.
    const std::uint32_t sent = std::min(bytesToWrite, m_writeLimit);
    device->receive(std::span(static_cast<const std::uint8_t*>(buffer), sent));
    bytesWritten = sent;
    return FtOk;
}

FtStatus EmulatedD2xx::FT_Close(FtHandle handle)
{
    // Every attempt counts here, even one that fails, while m_openCount counts only opens that
    // succeeded. A close made to fail leaves the handle open.
    ++m_closeCount;
    OpenCable* cable = openCable(handle);
    if (fails(Call::Close) || !cable)
        return FtInvalidHandle;
    cable->open = false;
    return FtOk;
}

}  // namespace k5t
