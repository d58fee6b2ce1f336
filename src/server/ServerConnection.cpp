#include "ServerConnection.h"

#include "ServerAnswerWatch.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <libpq-fe.h>

#include <atomic>

namespace k5t {

namespace {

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

QString detailOf(const QSqlError& error)
{
    for (const QString& text : {error.databaseText(), error.driverText()})
        if (!text.trimmed().isEmpty())
            return text.trimmed();
    return QStringLiteral("сервер не сообщил причину");
}

// Classes of SQLSTATE in which the server judged the request itself: the same request will be
// refused again. Every other class (08 connection, 53 resources, 57 operator intervention, 58
// system, 25 read-only transaction, 40 rollback, 55 lock not available, XX internal) is a server
// that cannot do it now.
bool isRefusalState(const QString& state)
{
    static const QStringList refusalClasses{
        QStringLiteral("0A"), QStringLiteral("21"), QStringLiteral("22"), QStringLiteral("23"),
        QStringLiteral("28"), QStringLiteral("2F"), QStringLiteral("38"), QStringLiteral("39"),
        QStringLiteral("3D"), QStringLiteral("3F"), QStringLiteral("42"), QStringLiteral("44"),
        QStringLiteral("P0"), QStringLiteral("K5")};
    return refusalClasses.contains(state.left(2));
}

// libpq names the login's failure only in its message when the connection is being made: the
// server's SQLSTATE never reaches Qt then. The words decide only whether to ask for a password.
bool readsAsLoginRefusal(const QString& detail)
{
    return mentions(detail, {"password authentication failed", "no password supplied",
                             "authentication failed"});
}

QString openProblemText(const QString& detail, const QString& where, ServerFailure failure)
{
    if (failure == ServerFailure::LoginRefused)
        return QStringLiteral(
                   "Сервер %1 не принял вход: неверное имя пользователя или пароль "
                   "(пароль берётся из ~/.pgpass, PGPASSFILE или файла служб).")
            .arg(where);
    // The server said no more than its message: at start-up and at shutdown it turns every
    // connection away.
    if (mentions(detail, {"starting up", "not yet accepting connections", "shutting down"}))
        return QStringLiteral(
                   "Сервер %1 запускается или останавливается и пока не принимает подключения: "
                   "повторите через минуту.\n(%2)")
            .arg(where, detail);
    if (mentions(detail, {"permission denied"}))
        return QStringLiteral(
                   "Нет прав на работу с базой карточек %1: администратор должен включить вашу "
                   "роль в k5t_installers (GRANT k5t_installers TO роль).\n(%2)")
            .arg(where, detail);
    if (mentions(detail, {"root.crt", "root certificate"}))
        return QStringLiteral(
                   "Для проверки сертификата сервера %1 (sslmode=verify-full или verify-ca) "
                   "нужен корневой сертификат в ~/.postgresql/root.crt: получите его у "
                   "администратора сервера.\n(%2)")
            .arg(where, detail);
    if (mentions(detail, {"does not exist"}))
        return QStringLiteral(
                   "На сервере нет базы или роли: %1. Проверьте имя базы и роли в адресе.\n(%2)")
            .arg(where, detail);
    if (mentions(detail, {"SSL", "certificate"}))
        return QStringLiteral(
                   "Не удалось установить защищённое соединение с сервером %1: проверьте, что "
                   "на сервере включён SSL (ssl = on), или укажите sslmode в адресе.\n(%2)")
            .arg(where, detail);
    return QStringLiteral(
               "Сервер базы карточек %1 недоступен: проверьте сеть и что сервер запущен.\n(%2)")
        .arg(where, detail);
}

// What the server's SQLSTATE says, for a statement that reached it; empty when it says nothing
// more than its own message.
QString stateText(const QString& state, const QString& where)
{
    if (state == QLatin1String("42501"))
        return QStringLiteral(
                   "Нет прав на работу с базой карточек %1: администратор должен включить вашу "
                   "роль в k5t_installers (GRANT k5t_installers TO роль).")
            .arg(where);
    if (state == QLatin1String("42P01") || state == QLatin1String("3F000"))
        return QStringLiteral(
                   "На сервере %1 нет базы карточек: её создаёт администратор командой k5t-cli "
                   "db init.")
            .arg(where);
    if (state == QLatin1String("57P03"))
        return QStringLiteral(
                   "Сервер %1 запускается и ещё не принимает подключения: повторите через "
                   "минуту.")
            .arg(where);
    if (state == QLatin1String("25006"))
        return QStringLiteral(
                   "Сервер %1 сейчас только читает (резервный сервер или режим только для "
                   "чтения): изменения не сохранены. Подключитесь к основному серверу или "
                   "сообщите администратору.")
            .arg(where);
    if (state == QLatin1String("53100"))
        return QStringLiteral(
                   "На сервере %1 закончилось место на диске: изменения не сохранены. Сообщите "
                   "администратору сервера.")
            .arg(where);
    if (state == QLatin1String("53300"))
        return QStringLiteral(
                   "Сервер %1 не принимает больше подключений: повторите позже или сообщите "
                   "администратору.")
            .arg(where);
    if (state == QLatin1String("55P03"))
        return QStringLiteral(
                   "Карточку сейчас сохраняет другой пользователь базы %1: повторите через "
                   "несколько секунд.")
            .arg(where);
    if (state == QLatin1String("57014"))
        return QStringLiteral("Сервер %1 не выполнил запрос вовремя: повторите позже.").arg(where);
    if (state == QLatin1String("K5D01"))
        return QStringLiteral("Такой код УО уже есть в базе");
    return {};
}

}  // namespace

ServerFailure serverFailure(const QSqlError& error, bool connectionOpen)
{
    const QString state = error.nativeErrorCode();
    if (error.type() == QSqlError::ConnectionError && state.isEmpty())
        return readsAsLoginRefusal(detailOf(error)) ? ServerFailure::LoginRefused
                                                    : ServerFailure::Away;
    // Nothing failed on the way: the server answered, and what it did was not what was asked
    // (a row out of the role's reach).
    if (error.type() == QSqlError::NoError && connectionOpen)
        return ServerFailure::Refused;
    if (!connectionOpen || state.isEmpty())
        return ServerFailure::Away;
    if (state.startsWith(QLatin1String("28")))
        return ServerFailure::LoginRefused;
    return isRefusalState(state) ? ServerFailure::Refused : ServerFailure::Away;
}

QString serverProblemText(const QSqlError& error, const ServerAddress& address,
                          ServerFailure failure)
{
    const QString detail = detailOf(error);
    const QString where = address.shown();
    const QString state = error.nativeErrorCode();
    if (error.type() == QSqlError::ConnectionError && state.isEmpty())
        return openProblemText(detail, where, failure);
    if (const QString text = stateText(state, where); !text.isEmpty())
        return text;
    if (failure == ServerFailure::Away)
        return QStringLiteral(
                   "Связь с сервером базы карточек %1 прервалась или он не отвечает: проверьте "
                   "сеть и что сервер запущен.\n(%2)")
            .arg(where, detail);
    return QStringLiteral("Ошибка сервера базы карточек %1:\n%2").arg(where, detail);
}

ServerConnection::ServerConnection(const ServerAddress& address, const QString& password)
    : m_address(address), m_name(uniqueConnectionName())
{
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
    if (!m_db.isValid()) {
        m_problem = QStringLiteral("Нет драйвера PostgreSQL для Qt (пакет libqt6sql6-psql).");
        return;
    }
    // Every part of the address goes in as a quoted keyword/value pair (ServerAddress.h); the
    // password typed for the session is quoted by the driver.
    m_db.setPassword(password);
    m_db.setConnectOptions(address.connectOptions());
    if (!m_db.open())
        fail(m_db.lastError());
}

ServerConnection::~ServerConnection()
{
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
}

void ServerConnection::fail(const QSqlError& error)
{
    m_failure = serverFailure(error, m_db.isOpen());
    m_state = error.nativeErrorCode();
    m_problem = serverProblemText(error, m_address, m_failure);
}

void ServerConnection::fail(const QString& problem)
{
    m_failure = ServerFailure::Refused;
    m_state.clear();
    m_problem = problem;
}

std::unique_ptr<ServerAnswerWatch> ServerConnection::watchAnswers(
    std::chrono::steady_clock::time_point deadline)
{
    int socket = -1;
    // Qt hands out the driver's libpq connection for calls it does not make itself, under the
    // name of libpq's type or of the struct behind it.
    if (const QVariant handle = m_db.isOpen() ? m_db.driver()->handle() : QVariant();
        handle.isValid()
        && (qstrcmp(handle.typeName(), "PGconn*") == 0
            || qstrcmp(handle.typeName(), "pg_conn*") == 0))
        socket = PQsocket(*static_cast<PGconn* const*>(handle.data()));
    return std::make_unique<ServerAnswerWatch>(socket, deadline);
}

}  // namespace k5t
