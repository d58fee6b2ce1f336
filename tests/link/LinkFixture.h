#pragma once

#include "emulator/EmulatedD2xx.h"
#include "emulator/ProgrammingDevice.h"
#include "platform/Clock.h"

#include <QByteArray>

#include <cstdint>
#include <span>
#include <vector>

namespace k5t::test {

// One emulated device on one cable, in virtual time: sleeps of the link pass at once, so limits of
// seconds are reached in microseconds.
struct LinkFixture {
    VirtualClock clock;
    ProgrammingDevice device{clock};
    EmulatedD2xx driver{clock};

    explicit LinkFixture(QByteArray serial = "FT123456")
    {
        driver.attach(std::move(serial), device);
    }
};

// Bytes that differ from position to position, so a frame cut in the wrong place shows.
inline QByteArray patternBytes(qsizetype length)
{
    QByteArray bytes(length, '\0');
    for (qsizetype i = 0; i < length; ++i)
        bytes[i] = static_cast<char>((i * 7 + 3) & 0xFF);
    return bytes;
}

inline std::span<const std::uint8_t> bytesOf(const QByteArray& bytes)
{
    return {reinterpret_cast<const std::uint8_t*>(bytes.constData()),
            static_cast<std::size_t>(bytes.size())};
}

inline QByteArray toByteArray(std::span<const std::uint8_t> bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qsizetype>(bytes.size()));
}

// The data lengths of the frames the host sent, in order.
inline std::vector<int> frameLengths(const ProgrammingDevice& device)
{
    std::vector<int> lengths;
    for (const ProgrammingRequest& request : device.requestLog()) {
        if (request.kind == HostMessageKind::Frame)
            lengths.push_back(request.frameDataLength);
    }
    return lengths;
}

inline std::vector<std::int64_t> requestTimes(const ProgrammingDevice& device, HostMessageKind kind)
{
    std::vector<std::int64_t> times;
    for (const ProgrammingRequest& request : device.requestLog()) {
        if (request.kind == kind)
            times.push_back(request.atMs);
    }
    return times;
}

}  // namespace k5t::test
