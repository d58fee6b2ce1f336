#pragma once

#include "platform/OneWireBackendChoice.h"

#include <QString>
#include <QStringList>

class QCoreApplication;

namespace k5t {

// What the command line of `k5t` asks for.
struct StartupOptions {
    QString portPath;   // a serial port to use instead of listing FTDI cables
    bool demo = false;  // an emulated device and 1-Wire reader in place of the real ones
    OneWireBackendChoice oneWire{};  // the PC's 1-Wire reader (--w1)
    bool menu = false;               // started from the desktop menu: the database is in ~/K5T
    // --db: a card file, or a base on a server (postgresql://…); empty for the base chosen last
    QString database;
    // The arguments other than --db, for starting the program again on another base.
    QStringList otherArguments;
};

// Parses the application's arguments; `--help` and unknown options end the program here.
[[nodiscard]] StartupOptions parseStartupOptions(const QCoreApplication& app);

}  // namespace k5t
