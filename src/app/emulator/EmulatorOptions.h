#pragma once

#include "emulator/ControlDevice.h"
#include "emulator/ProgrammingDevice.h"

#include <QByteArray>
#include <QStringList>

#include <array>
#include <optional>

class QCommandLineParser;

namespace k5t {

// What the emulator's command line chose.
struct EmulatorOptions {
    QByteArray servedImage;
    QString saveWrittenTo;
    std::array<std::uint8_t, 3> firmwareVersion{20, 14, 0};
    ProgrammingFault fault = ProgrammingFault::None;
    ProgrammingDevice::WriteAnswer writeAnswer = ProgrammingDevice::WriteAnswer::ReadyNext;
    bool quiet = false;
    // The chip between the device and the host: answers go out at the ticks of its latency timer
    // (0: at once), every splitEvery-th of them cut in two (0: none).
    int latencyTimerMs = 0;
    int splitEvery = 0;
    // The running device's side: its two loops, and a key waiting in its reader from the start.
    std::array<std::uint16_t, 2> loopOhms{4700, 4700};
    std::optional<std::array<std::uint8_t, 8>> waitingKey;
};

void addEmulatorOptions(QCommandLineParser& parser);
// The options, or the reason they cannot be used.
[[nodiscard]] std::optional<EmulatorOptions> readEmulatorOptions(const QCommandLineParser& parser,
                                                                 QString& error);

}  // namespace k5t
