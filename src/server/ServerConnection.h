#pragma once

#include "ServerAddress.h"

#include <QSqlDatabase>
#include <QString>

class QSqlError;

// One connection to the server of a card base, under a name of its own; used on the thread that
// made it only. Nothing here shows anything: callers tell the user problem(), which is in Russian
// and holds no password (the program never has one: libpq reads it from its own places).
namespace k5t {

class ServerConnection {
public:
    // `password` is one the installer typed for this session, or empty for libpq's own places.
    explicit ServerConnection(const ServerAddress& address, const QString& password = {});
    ~ServerConnection();
    ServerConnection(const ServerConnection&) = delete;
    ServerConnection& operator=(const ServerConnection&) = delete;

    [[nodiscard]] bool isOpen() const { return m_db.isOpen(); }
    [[nodiscard]] QSqlDatabase& database() { return m_db; }
    [[nodiscard]] const QString& problem() const { return m_problem; }
    // The server refused the login: no password was found, or it was wrong.
    [[nodiscard]] bool loginRefused() const { return m_loginRefused; }
    // The last failure was the way to the server, not the server refusing.
    [[nodiscard]] bool serverAway() const { return m_serverAway; }
    // Records why a statement failed, for problem().
    void fail(const QSqlError& error);
    void fail(const QString& problem) { m_problem = problem; }

private:
    ServerAddress m_address;
    QString m_name;
    QSqlDatabase m_db;
    QString m_problem;
    bool m_loginRefused = false;
    bool m_serverAway = false;
};

// Whether `error` is the way to the server failing (down, unreachable, connection lost) rather
// than the server refusing something.
[[nodiscard]] bool isServerAway(const QSqlError& error);

// Whether `error` is the server refusing a login for its password.
[[nodiscard]] bool isLoginRefusal(const QSqlError& error);

// The Russian text for an error of the server or of the way to it.
[[nodiscard]] QString serverProblemText(const QSqlError& error, const ServerAddress& address);

}  // namespace k5t
