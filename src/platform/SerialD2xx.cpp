/*
 * Offers serial ports through calls shaped like FTDI's D2XX interface. A caller lists the devices,
 * opens one by its serial number and passes the returned handle to the other calls. Each handle is
 * a key into a map that owns the open SerialCable, which does the actual port work; the methods
 * here look it up and turn its results into status codes. Outputs such as byte counts are written
 * only on success.
 */
#include "SerialD2xx.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace k5t {

namespace {

// Zeroing the field and copying at most N - 1 bytes keeps it null-terminated: a 16-byte field
// takes 15 bytes of text.
template <std::size_t N>
void copyText(char (&field)[N], const QByteArray& text)
{
    std::memset(field, 0, N);
    std::memcpy(field, text.constData(), std::min<std::size_t>(N - 1, text.size()));
}

// The serial number as the device record carries it, cut to its field.
QByteArray recordedSerial(const QByteArray& serialNumber)
{
    // Listing and opening both cut the serial this way, so a long one still matches when the
    // caller passes back what the list gave.
    return serialNumber.left(static_cast<qsizetype>(FtSerialNumberSize - 1));
}

}  // namespace

SerialD2xx::SerialD2xx(QString explicitPortPath, QString sysfsRoot)
    : m_explicitPortPath(std::move(explicitPortPath)), m_sysfsRoot(std::move(sysfsRoot))
{}

// Destroying the map closes the ports still open.
SerialD2xx::~SerialD2xx() = default;

std::vector<FtdiPort> SerialD2xx::currentPorts() const
{
    // An explicit path replaces the search for ports entirely.
    return m_explicitPortPath.isEmpty() ? listFtdiPorts() : explicitPortListing(m_explicitPortPath);
}

SerialCable* SerialD2xx::cable(FtHandle handle)
{
    // A closed or unknown handle gives null, which callers must check.
    const auto found = m_cables.find(static_cast<std::uintptr_t>(handle));
    return found == m_cables.end() ? nullptr : found->second.get();
}

FtStatus SerialD2xx::FT_CreateDeviceInfoList(std::uint32_t& count)
{
    // Nothing is cached: the list call looks again, so its count can differ from this one if a
    // cable comes or goes between them.
    count = static_cast<std::uint32_t>(currentPorts().size());
    return FtOk;
}

FtStatus SerialD2xx::FT_GetDeviceInfoList(std::span<FtDeviceRecord> list, std::uint32_t& count)
{
    const std::vector<FtdiPort> ports = currentPorts();
    // Capped by the caller's space: 3 ports and room for 2 give a count of 2.
    count = static_cast<std::uint32_t>(std::min(list.size(), ports.size()));
    for (std::size_t i = 0; i < count; ++i) {
        list[i] = FtDeviceRecord{};
        list[i].locationId = static_cast<std::uint32_t>(i + 1);
        copyText(list[i].serialNumber, recordedSerial(ports[i].serialNumber));
        copyText(list[i].description, ports[i].description.toUtf8());
    }
    return FtOk;
}

FtStatus SerialD2xx::FT_OpenEx(const char* arg, std::uint32_t flags, FtHandle& handle)
{
    if (arg == nullptr || flags != FtOpenBySerialNumber)
        return FtInvalidParameter;
    const std::vector<FtdiPort> ports = currentPorts();
    // If two ports share the same recorded serial, the first listed is opened.
    const auto port = std::find_if(ports.begin(), ports.end(), [&](const FtdiPort& p) {
        return recordedSerial(p.serialNumber) == arg;
    });
    if (port == ports.end())
        return FtDeviceNotFound;
    auto opened = std::make_unique<SerialCable>(m_sysfsRoot);
    // On failure the cable is destroyed here, before any handle is issued.
    if (!opened->open(port->portPath))
        return FtDeviceNotOpened;
    // The counter advances with each open and is not wound back on close, so an old handle does
    // not reach a newer cable.
    m_cables.emplace(++m_lastHandle, std::move(opened));
    handle = static_cast<FtHandle>(m_lastHandle);
    return FtOk;
}

FtStatus SerialD2xx::FT_SetBaudRate(FtHandle handle, std::uint32_t baudRate)
{
    SerialCable* port = cable(handle);
    // An unknown handle and a refused setting give the same status; the null check comes first.
    return port && port->setBaudRate(baudRate) ? FtOk : FtIoError;
}

FtStatus SerialD2xx::FT_SetDataCharacteristics(FtHandle handle, std::uint8_t wordLength,
                                               std::uint8_t stopBits, std::uint8_t parity)
{
    SerialCable* port = cable(handle);
    return port && port->setDataCharacteristics(wordLength, stopBits, parity) ? FtOk : FtIoError;
}

FtStatus SerialD2xx::FT_SetFlowControl(FtHandle handle, std::uint16_t flowControl, std::uint8_t,
                                       std::uint8_t)
{
    SerialCable* port = cable(handle);
    // Zero turns flow control off and other values select hardware control; the two unnamed
    // character parameters are ignored.
    return port && port->setFlowControl(flowControl) ? FtOk : FtIoError;
}

FtStatus SerialD2xx::FT_SetLatencyTimer(FtHandle handle, std::uint8_t ms)
{
    SerialCable* port = cable(handle);
    return port && port->setLatencyTimer(ms) ? FtOk : FtIoError;
}

FtStatus SerialD2xx::FT_SetTimeouts(FtHandle handle, std::uint32_t readTimeoutMs,
                                    std::uint32_t writeTimeoutMs)
{
    SerialCable* port = cable(handle);
    if (!port)
        return FtInvalidHandle;
    port->setTimeouts(readTimeoutMs, writeTimeoutMs);
    return FtOk;
}

FtStatus SerialD2xx::FT_GetStatus(FtHandle handle, std::uint32_t& rxBytes, std::uint32_t& txBytes,
                                  std::uint32_t& eventStatus)
{
    SerialCable* port = cable(handle);
    if (!port)
        return FtInvalidHandle;
    // Counts only bytes ready to be offered, so it can be zero while part of an answer is being
    // held.
    const std::optional<std::uint32_t> waiting = port->bytesWaiting();
    if (!waiting)
        return FtIoError;
    rxBytes = *waiting;
    // SerialCable::write waits for its bytes to leave and discards the rest on timeout, so no
    // queue is reported.
    txBytes = 0;
    eventStatus = 0;
    return FtOk;
}

FtStatus SerialD2xx::FT_Read(FtHandle handle, void* buffer, std::uint32_t bytesToRead,
                             std::uint32_t& bytesReturned)
{
    SerialCable* port = cable(handle);
    if (!port || buffer == nullptr)
        return FtInvalidHandle;
    // With a read timeout set this may block until enough bytes arrive; fewer than asked for still
    // counts as success.
    const std::optional<std::uint32_t> read =
        port->read(static_cast<std::uint8_t*>(buffer), bytesToRead);
    if (!read)
        return FtIoError;
    bytesReturned = *read;
    return FtOk;
}

FtStatus SerialD2xx::FT_Write(FtHandle handle, const void* buffer, std::uint32_t bytesToWrite,
                              std::uint32_t& bytesWritten)
{
    SerialCable* port = cable(handle);
    if (!port || buffer == nullptr)
        return FtInvalidHandle;
    const std::optional<std::uint32_t> written =
        port->write(static_cast<const std::uint8_t*>(buffer), bytesToWrite);
    if (!written)
        return FtIoError;
    // May be less than requested after a timeout, with the status still FtOk.
    bytesWritten = *written;
    return FtOk;
}

FtStatus SerialD2xx::FT_Close(FtHandle handle)
{
    // Erasing the entry destroys the cable, and its QSerialPort closes the port.
    return m_cables.erase(static_cast<std::uintptr_t>(handle)) > 0 ? FtOk : FtInvalidHandle;
}

void SerialD2xx::setAnswerCompleteness(FtHandle handle, AnswerCompleteness isComplete)
{
    // An unknown handle is silently ignored, as there is no status to return.
    if (SerialCable* port = cable(handle))
        port->setAnswerCompleteness(std::move(isComplete));
}

}  // namespace k5t
