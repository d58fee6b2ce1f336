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
    std::array<std::uint8_t, 3> firmwareVersion{1, 4, 0};
    ProgrammingFault fault = ProgrammingFault::None;
    ProgrammingDevice::WriteAnswer writeAnswer = ProgrammingDevice::WriteAnswer::ReadyNext;
    std::optional<ControlDevice::KeyCode> touchedKey;  // waiting in the reader from the start
    bool quiet = false;
};

void addEmulatorOptions(QCommandLineParser& parser);
// The options, or the reason they cannot be used.
[[nodiscard]] std::optional<EmulatorOptions> readEmulatorOptions(const QCommandLineParser& parser,
                                                                 QString& error);

}  // namespace k5t
