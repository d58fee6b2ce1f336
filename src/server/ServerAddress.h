#pragma once

#include <QString>

#include <optional>

// Where a card base on a PostgreSQL server is: postgresql://[role@]host[:port]/database[?params],
// host, role and database percent-encoded (a Unix socket's folder is a host starting with '/').
// Parameters: sslmode, connect_timeout, service. A password is never taken from the address: it
// would be seen in the process list and the shell's history; libpq finds it in ~/.pgpass,
// PGPASSFILE or a service file, or the window asks for it.
namespace k5t {

struct ServerAddress {
    QString host;
    int port = 5432;
    QString database;
    QString role;     // empty: libpq's own choice (PGUSER, the login)
    QString sslMode;  // as given, or require for a host that is not this machine
    QString service;  // a service of libpq's service file, or empty
    int connectTimeoutSeconds = 10;

    [[nodiscard]] bool isLocal() const;
    // The address as shown to the user: no part of it is secret.
    [[nodiscard]] QString shown() const;
    // libpq's connection options beside host, port, database and role, as Qt's driver takes them.
    [[nodiscard]] QString connectOptions() const;
};

struct ServerAddressReading {
    std::optional<ServerAddress> address;
    QString problem;  // in Russian; never quotes the text read, which may hold a password
};

// Whether --db names a server rather than a file: it has a scheme, whatever it is.
[[nodiscard]] bool namesServer(const QString& text);
[[nodiscard]] ServerAddressReading readServerAddress(const QString& text);

}  // namespace k5t
