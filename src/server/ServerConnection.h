#pragma once

#include "ServerAddress.h"

#include <QSqlDatabase>
#include <QString>

#include <chrono>
#include <memory>

class QSqlError;

// One connection to the server of a card base, under a name of its own; used on the thread that
// made it only. Nothing here shows anything: callers tell the user problem(), which is in Russian
// and holds no password (the program never has one: libpq reads it from its own places).
namespace k5t {

class ServerAnswerWatch;

// What a failure says about the server. Decided from the state of the connection and the class
// of the server's SQLSTATE, never from the words of a message, which libpq may translate.
enum class ServerFailure {
    Away,          // the way to the server failed, or the server could not do it now: try later
    LoginRefused,  // the server wants a password it was not given, or a right one
    Refused,       // the server judged the request itself and said no: trying again will not help
};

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
    [[nodiscard]] bool loginRefused() const { return m_failure == ServerFailure::LoginRefused; }
    // The last failure was the way to the server, or the server not able to do it now, rather
    // than the server refusing.
    [[nodiscard]] bool serverAway() const { return m_failure == ServerFailure::Away; }
    // The SQLSTATE of the last failure, empty when the server gave none.
    [[nodiscard]] const QString& failedState() const { return m_state; }
    // Records why a statement failed, for problem().
    void fail(const QSqlError& error);
    void fail(const QString& problem);

    // Cuts the connection if the server has not answered by `deadline`, while the watch lives.
    [[nodiscard]] std::unique_ptr<ServerAnswerWatch> watchAnswers(
        std::chrono::steady_clock::time_point deadline);

private:
    ServerAddress m_address;
    QString m_name;
    QSqlDatabase m_db;
    QString m_problem;
    QString m_state;
    ServerFailure m_failure = ServerFailure::Refused;
};

// What `error` says about the server; `connectionOpen`: whether the connection is still there.
[[nodiscard]] ServerFailure serverFailure(const QSqlError& error, bool connectionOpen);

// The Russian text for an error of the server or of the way to it, saying what to do.
[[nodiscard]] QString serverProblemText(const QSqlError& error, const ServerAddress& address,
                                        ServerFailure failure);

}  // namespace k5t
