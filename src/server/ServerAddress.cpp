#include "ServerAddress.h"

#include <QStringList>
#include <QUrl>

#include <algorithm>
#include <span>
#include <utility>

namespace k5t {

namespace {

const QStringList kSslModes{QStringLiteral("disable"),   QStringLiteral("allow"),
                            QStringLiteral("prefer"),    QStringLiteral("require"),
                            QStringLiteral("verify-ca"), QStringLiteral("verify-full")};

QString decoded(const QString& part)
{
    return QUrl::fromPercentEncoding(part.toUtf8());
}

// libpq's least time to connect; a window's calls wait a little less for an answer, so that
// with a connection made anew within one call it stays near two seconds.
constexpr int kLeastConnectTimeoutSeconds = 2;
constexpr int kWindowAnswerLimitMs = 1500;

// A network path that stops passing packets is noticed within seconds, whether the connection is
// idle (keepalives) or waiting for its data to be acknowledged (tcp_user_timeout); a statement
// or a lock wait the server cannot finish in time ends with the server's own error.
const std::pair<const char*, const char*> kSessionLimits[] = {
    {"keepalives", "1"},
    {"keepalives_idle", "10"},
    {"keepalives_interval", "3"},
    {"keepalives_count", "3"},
    {"tcp_user_timeout", "15000"},
    {"options", "-c statement_timeout=30000 -c lock_timeout=1500 -c client_min_messages=warning"},
};

std::span<const std::pair<const char*, const char*>> sessionLimits()
{
    return kSessionLimits;
}

ServerAddressReading refused(const QString& why)
{
    return {std::nullopt, QStringLiteral("Неверный адрес базы на сервере: %1").arg(why)};
}

// host[:port], the host possibly in brackets (an IPv6 address).
bool readHostAndPort(const QString& text, ServerAddress& address)
{
    QString host = text;
    QString port;
    if (host.startsWith(QLatin1Char('['))) {
        const qsizetype end = host.indexOf(QLatin1Char(']'));
        if (end < 0)
            return false;
        port = host.mid(end + 1);
        host = host.mid(1, end - 1);
        if (!port.isEmpty() && !port.startsWith(QLatin1Char(':')))
            return false;
        port = port.mid(1);
    } else if (const qsizetype colon = host.lastIndexOf(QLatin1Char(':')); colon >= 0) {
        port = host.mid(colon + 1);
        host = host.left(colon);
    }
    address.host = decoded(host);
    if (port.isEmpty())
        return true;
    bool isNumber = false;
    address.port = port.toInt(&isNumber);
    return isNumber && address.port > 0 && address.port < 65536;
}

std::optional<QString> readParameters(const QString& query, ServerAddress& address)
{
    bool sslGiven = false;
    for (const QString& pair : query.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        const QString name = decoded(pair.section(QLatin1Char('='), 0, 0));
        const QString value = decoded(pair.section(QLatin1Char('='), 1));
        if (name == QLatin1String("sslmode")) {
            if (!kSslModes.contains(value))
                return QStringLiteral("sslmode может быть %1")
                    .arg(kSslModes.join(QStringLiteral(", ")));
            address.sslMode = value;
            sslGiven = true;
        } else if (name == QLatin1String("connect_timeout")) {
            bool isNumber = false;
            address.connectTimeoutSeconds = value.toInt(&isNumber);
            if (!isNumber || address.connectTimeoutSeconds < 1)
                return QStringLiteral("connect_timeout должен быть числом секунд");
        } else if (name == QLatin1String("service")) {
            address.service = value;
        } else if (name == QLatin1String("password")) {
            return QStringLiteral("пароль в адресе не допускается, он хранится в ~/.pgpass");
        } else {
            return QStringLiteral("неизвестный параметр %1").arg(name);
        }
    }
    if (!sslGiven)
        address.sslMode = address.isLocal() ? QStringLiteral("prefer") : QStringLiteral("require");
    return std::nullopt;
}

// The part of the address whose value a connection string could read as more than one value.
QString unsafePart(const ServerAddress& address)
{
    // A database's or role's name may hold a space, which stays inside its quotes.
    const struct {
        const QString* value;
        const char* name;
        bool spacesAllowed;
    } parts[] = {
        {&address.host, "сервер", false},
        {&address.database, "база", true},
        {&address.role, "роль", true},
        {&address.service, "service", false},
    };
    for (const auto& part : parts)
        if (!isPlainConnectionValue(*part.value, part.spacesAllowed))
            return QString::fromUtf8(part.name);
    return {};
}

}  // namespace

bool ServerAddress::isLocal() const
{
    return host.isEmpty() || host.startsWith(QLatin1Char('/')) || host == QLatin1String("localhost")
           || host == QLatin1String("127.0.0.1") || host == QLatin1String("::1");
}

ServerAddress ServerAddress::forWindow() const
{
    ServerAddress address = *this;
    address.answerLimitMs = kWindowAnswerLimitMs;
    address.connectTimeoutSeconds = std::min(connectTimeoutSeconds, kLeastConnectTimeoutSeconds);
    return address;
}

QString ServerAddress::shown() const
{
    const QString who = role.isEmpty() ? QString() : role + QLatin1Char('@');
    return QStringLiteral("%1%2:%3/%4").arg(who, host, QString::number(port), database);
}

bool isPlainConnectionValue(const QString& value, bool spacesAllowed)
{
    return std::none_of(value.begin(), value.end(), [&](QChar c) {
        return (c.isSpace() && !(spacesAllowed && c == QLatin1Char(' ')))
               || c.category() == QChar::Other_Control || c == QLatin1Char('=')
               || c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('\\')
               || c == QLatin1Char(';');
    });
}

QString quotedConnectionValue(const QString& value)
{
    QString quoted = value;
    quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    quoted.replace(QLatin1Char('\''), QLatin1String("\\'"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

std::vector<ConnectionParameter> ServerAddress::connectionParameters() const
{
    std::vector<ConnectionParameter> parameters;
    const auto add = [&](const char* key, const QString& value) {
        if (!value.isEmpty())
            parameters.push_back({QString::fromLatin1(key), value});
    };
    add("host", host);
    add("port", QString::number(port));
    add("dbname", database);
    add("user", role);
    add("service", service);
    add("sslmode", sslMode);
    add("connect_timeout", QString::number(connectTimeoutSeconds));
    add("application_name", QStringLiteral("k5t"));
    for (const auto& [key, value] : sessionLimits())
        add(key, QString::fromLatin1(value));
    return parameters;
}

QString ServerAddress::connectOptions() const
{
    QStringList options;
    for (const ConnectionParameter& parameter : connectionParameters())
        options << parameter.key + QLatin1Char('=') + quotedConnectionValue(parameter.value);
    return options.join(QLatin1Char(';'));
}

bool namesServer(const QString& text)
{
    return text.contains(QLatin1String("://"));
}

ServerAddressReading readServerAddress(const QString& text)
{
    const qsizetype schemeEnd = text.indexOf(QLatin1String("://"));
    const QString scheme = text.left(schemeEnd).toLower();
    if (schemeEnd < 0
        || (scheme != QLatin1String("postgresql") && scheme != QLatin1String("postgres")))
        return refused(QStringLiteral("ожидается postgresql://сервер[:порт]/база"));
    QString rest = text.mid(schemeEnd + 3);
    QString query;
    if (const qsizetype mark = rest.indexOf(QLatin1Char('?')); mark >= 0) {
        query = rest.mid(mark + 1);
        rest = rest.left(mark);
    }
    const qsizetype slash = rest.indexOf(QLatin1Char('/'));
    QString authority = slash < 0 ? rest : rest.left(slash);
    ServerAddress address;
    address.database = slash < 0 ? QString() : decoded(rest.mid(slash + 1));
    if (const qsizetype at = authority.lastIndexOf(QLatin1Char('@')); at >= 0) {
        const QString login = authority.left(at);
        if (login.contains(QLatin1Char(':')))
            return refused(
                QStringLiteral("пароль в адресе не допускается, он хранится в ~/.pgpass"));
        address.role = decoded(login);
        authority = authority.mid(at + 1);
    }
    if (!readHostAndPort(authority, address))
        return refused(QStringLiteral("неверный порт"));
    if (const auto problem = readParameters(query, address))
        return refused(*problem);
    if (address.service.isEmpty() && (address.host.isEmpty() || address.database.isEmpty()))
        return refused(QStringLiteral("не указан сервер или база"));
    if (const QString part = unsafePart(address); !part.isEmpty())
        return refused(QStringLiteral("%1 не может содержать кавычки, обратную косую черту, "
                                      "«=», «;» и управляющие знаки, а сервер и service — ещё и "
                                      "пробелы")
                           .arg(part));
    return {address, {}};
}

}  // namespace k5t
