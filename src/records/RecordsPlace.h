#pragma once

#include "server/ServerAddress.h"

#include <QString>

#include <optional>
#include <utility>

// Where the journal of device work and the checks of a card base are kept: in the records file
// beside a card file, or, for a base on a server, in that server. A server's records that the
// server cannot take at the moment wait in `file`, on this computer, and move to the server at
// its next connection (WaitingRecords.h).
namespace k5t {

struct RecordsPlace {
    RecordsPlace() = default;
    // A file name is a place: a card file's records have always been named by their file alone.
    RecordsPlace(QString path) : file(std::move(path)) {}  // NOLINT(google-explicit-constructor)

    QString file;
    std::optional<ServerAddress> server;
    QString password;  // typed for this session; empty: libpq's own places. Never written down.
};

// Where the program keeps what it needs beside a server base on this computer: a name in its own
// data folder, after the server, as a card file's name (its waiting records are named after it).
// The window and the command line share it.
[[nodiscard]] QString localNameOfServerBase(const ServerAddress& address);

// Those of a server base, reached with libpq's own password places.
[[nodiscard]] RecordsPlace serverRecordsPlace(const ServerAddress& address,
                                              const QString& password = {});

}  // namespace k5t
