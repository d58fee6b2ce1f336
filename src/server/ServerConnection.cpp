/*
 * Opens one named PostgreSQL connection through Qt and turns its errors into Russian text for the
 * user. The constructor does not throw on a failed open: the object exists but is not open, with
 * the reason in problem(). Each QSqlError given to fail() is sorted by SQLSTATE or by phrases in
 * its message, which sets the text and the two flags together.
 */
#include "ServerConnection.h"

#include <QSqlError>
#include <QSqlQuery>

#include <atomic>

namespace k5t {

namespace {

// Qt registers connections by name for the whole process, and adding a name again replaces the
// earlier connection. The atomic counter keeps names distinct even across threads: k5t-server-1,
// then k5t-server-2.
QString uniqueConnectionName()
{
    static std::atomic<quint64> counter{0};
    return QStringLiteral("k5t-server-%1").arg(++counter);
}

bool mentions(const QString& text, std::initializer_list<const char*> phrases)
{
    for (const char* phrase : phrases)
        if (text.contains(QLatin1String(phrase), Qt::CaseInsensitive))
            return true;
    return false;
}

}  // namespace

bool isServerAway(const QSqlError& error)
{
    const QString detail = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    return mentions(detail, {"could not connect", "connection refused", "could not translate",
                             "timeout expired", "no such file", "server closed", "terminating",
                             "could not send", "could not receive", "no connection"});
}

bool isLoginRefusal(const QSqlError& error)
{
    const QString detail = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    return mentions(detail, {"password authentication failed", "no password supplied",
                             "authentication failed"});
}

QString serverProblemText(const QSqlError& error, const ServerAddress& address)
{
    const QString detail = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    const QString where = address.shown();
    // The SQLSTATE is looked at before any phrase: a missing table (42P01) also says "does not
    // exist" and would otherwise be reported as a missing database or role.
    const QString state = error.nativeErrorCode();
    if (state == QLatin1String("42501"))
        return QStringLiteral(
                   "Нет прав на работу с базой карточек %1 (роль должна входить в "
                   "k5t_installers).\n(%2)")
            .arg(where, detail.trimmed());
    if (state == QLatin1String("42P01") || state == QLatin1String("3F000"))
        return QStringLiteral("На сервере %1 нет базы карточек: её создаёт k5t-cli db init.")
            .arg(where);
    if (isLoginRefusal(error))
        return QStringLiteral(
                   "Сервер %1 не принял вход: неверное имя пользователя или пароль "
                   "(пароль берётся из ~/.pgpass, PGPASSFILE или файла служб).")
            .arg(where);
    // Phrases can overlap and the first match wins. A text with both "could not connect" and "does
    // not exist" is reported here as a missing base or role, not as an unreachable server.
    if (mentions(detail, {"does not exist"}))
        return QStringLiteral("На сервере нет базы или роли: %1\n(%2)")
            .arg(where, detail.trimmed());
    if (isServerAway(error))
        return QStringLiteral("Сервер базы карточек %1 недоступен.\n(%2)")
            .arg(where, detail.trimmed());
    if (mentions(detail, {"SSL"}))
        return QStringLiteral("Не удалось установить защищённое соединение с сервером %1.\n(%2)")
            .arg(where, detail.trimmed());
    // Both values go into one arg() call, so a "%2" inside the address is not taken for a
    // placeholder.
    return QStringLiteral("Ошибка сервера базы карточек %1:\n%2").arg(where, detail.trimmed());
}

ServerConnection::ServerConnection(const ServerAddress& address, const QString& password)
    : m_address(address), m_name(uniqueConnectionName())
{
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
    // Without the driver no login was tried, so only the text is set and both flags stay false.
    if (!m_db.isValid()) {
        m_problem = QStringLiteral("Нет драйвера PostgreSQL для Qt (пакет libqt6sql6-psql).");
        return;
    }
    m_db.setHostName(address.host);
    m_db.setPort(address.port);
    m_db.setDatabaseName(address.database);
    m_db.setUserName(address.role);
    m_db.setPassword(password);
    m_db.setConnectOptions(address.connectOptions());
    if (!m_db.open()) {
        fail(m_db.lastError());
        return;
    }
    // The server's notices ("already exists, skipping") are for a console of its own, not ours.
    QSqlQuery(m_db).exec(QStringLiteral("SET client_min_messages TO warning"));
}

ServerConnection::~ServerConnection()
{
    // The order matters: removeDatabase expects no QSqlDatabase object to hold the connection
    // still, so m_db is first replaced by an empty one. Queries made on this connection must be
    // gone by then too.
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
}

void ServerConnection::fail(const QSqlError& error)
{
    m_loginRefused = isLoginRefusal(error);
    m_serverAway = isServerAway(error);
    m_problem = serverProblemText(error, m_address);
}

}  // namespace k5t
