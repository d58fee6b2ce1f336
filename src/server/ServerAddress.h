#pragma once

#include <QString>

#include <optional>
#include <vector>

// Where a card base on a PostgreSQL server is: postgresql://[role@]host[:port]/database[?params],
// host, role and database percent-encoded (a Unix socket's folder is a host starting with '/').
// Parameters: sslmode, connect_timeout, service. A password is never taken from the address: it
// would be seen in the process list and the shell's history; libpq finds it in ~/.pgpass,
// PGPASSFILE or a service file, or the window asks for it.
//
// libpq gets the address as keyword/value pairs, each value quoted as its connection string
// reads quotes. No value read from an address may hold what that string reads as a separator or
// a quote ('=', a quote, a backslash, ';', a control character; white space too, except a space
// in a database's or role's name, which PostgreSQL allows): no part of an address can name a
// parameter of its own, such as a weaker sslmode or a password, even if quoting went wrong.
namespace k5t {

struct ConnectionParameter {
    QString key;
    QString value;
};

struct ServerAddress {
    QString host;
    int port = 5432;
    QString database;
    QString role;     // empty: libpq's own choice (PGUSER, the login)
    QString sslMode;  // as given, or require for a host that is not this machine
    QString service;  // a service of libpq's service file, or empty
    int connectTimeoutSeconds = 10;
    // How long one call may wait for the server's answer before the connection is given up as
    // gone; 0: only the server's own limits and the network's keepalives. A window sets it so
    // that a server that stops answering never holds it.
    int answerLimitMs = 0;

    [[nodiscard]] bool isLocal() const;
    // The same address for a window: no call waits more than about two seconds for the server.
    [[nodiscard]] ServerAddress forWindow() const;
    // The address as shown to the user: no part of it is secret.
    [[nodiscard]] QString shown() const;
    // Every parameter libpq gets: the address's own and the session's limits.
    [[nodiscard]] std::vector<ConnectionParameter> connectionParameters() const;
    // The same as Qt's driver takes them: key='value' pairs separated by ';'.
    [[nodiscard]] QString connectOptions() const;
};

// Whether `value` can stand in a connection string as the value it is, whatever the quoting.
[[nodiscard]] bool isPlainConnectionValue(const QString& value, bool spacesAllowed = false);
// `value` quoted as libpq's connection string reads it.
[[nodiscard]] QString quotedConnectionValue(const QString& value);

struct ServerAddressReading {
    std::optional<ServerAddress> address;
    QString problem;  // in Russian; never quotes the text read, which may hold a password
};

// Whether --db names a server rather than a file: it has a scheme, whatever it is.
[[nodiscard]] bool namesServer(const QString& text);
[[nodiscard]] ServerAddressReading readServerAddress(const QString& text);

}  // namespace k5t
