#pragma once

#include <QString>

class QCoreApplication;

namespace k5t {

// What the command line of `k5t` asks for.
struct StartupOptions {
    QString portPath;   // a serial port to use instead of listing FTDI cables
    bool demo = false;  // an emulated device and 1-Wire reader in place of the real ones
};

// Parses the application's arguments; `--help` and unknown options end the program here.
[[nodiscard]] StartupOptions parseStartupOptions(const QCoreApplication& app);

}  // namespace k5t
