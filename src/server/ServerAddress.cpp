/*
 * Reads a PostgreSQL address into a ServerAddress or refuses it with a reason in Russian. The text
 * is split from the outside in: scheme, query, database, login, then host and port. Pieces are
 * percent-decoded only after the split, so an encoded separator stays part of its name. Parameters
 * come last because the default sslmode depends on the host already read.
 */
#include "ServerAddress.h"

#include <QStringList>
#include <QUrl>

namespace k5t {

namespace {

const QStringList kSslModes{QStringLiteral("disable"),   QStringLiteral("allow"),
                            QStringLiteral("prefer"),    QStringLiteral("require"),
                            QStringLiteral("verify-ca"), QStringLiteral("verify-full")};

QString decoded(const QString& part)
{
    return QUrl::fromPercentEncoding(part.toUtf8());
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
        // "[::1]:5433" gives host "::1" and port ":5433". After the bracket only nothing or a
        // colon may follow.
        port = host.mid(end + 1);
        host = host.mid(1, end - 1);
        if (!port.isEmpty() && !port.startsWith(QLatin1Char(':')))
            return false;
        port = port.mid(1);
    } else if (const qsizetype colon = host.lastIndexOf(QLatin1Char(':')); colon >= 0) {
        // Splitting at the last colon is why an IPv6 address has to be in brackets.
        port = host.mid(colon + 1);
        host = host.left(colon);
    }
    // Decoding here turns "%2Ftmp" into "/tmp", a socket folder that, written plainly, would have
    // been cut off at its slash as the database.
    address.host = decoded(host);
    // No port, or a bare colon after the host, keeps the default 5432.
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
        // Everything after the first '=' belongs to the value, further '=' signs included.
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
            // Zero is refused too: libpq would take it as waiting without limit.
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
    // An explicit sslmode wins wherever it stands in the query, so the default is chosen only
    // after the loop.
    if (!sslGiven)
        address.sslMode = address.isLocal() ? QStringLiteral("prefer") : QStringLiteral("require");
    return std::nullopt;
}

}  // namespace

bool ServerAddress::isLocal() const
{
    // An empty host counts as local, so an address naming just a service gets "prefer". The names
    // are compared exactly: other 127.x.x.x addresses are not local.
    return host.isEmpty() || host.startsWith(QLatin1Char('/')) || host == QLatin1String("localhost")
           || host == QLatin1String("127.0.0.1") || host == QLatin1String("::1");
}

QString ServerAddress::shown() const
{
    const QString who = role.isEmpty() ? QString() : role + QLatin1Char('@');
    // The four values go in with one arg() call, so a "%1" inside a role or host is not taken for
    // a placeholder.
    return QStringLiteral("%1%2:%3/%4").arg(who, host, QString::number(port), database);
}

QString ServerAddress::connectOptions() const
{
    QStringList options{QStringLiteral("sslmode=") + sslMode,
                        QStringLiteral("connect_timeout=") + QString::number(connectTimeoutSeconds),
                        QStringLiteral("application_name=k5t")};
    if (!service.isEmpty())
        options << QStringLiteral("service=") + service;
    return options.join(QLatin1Char(';'));
}

bool namesServer(const QString& text)
{
    return text.contains(QLatin1String("://"));
}

ServerAddressReading readServerAddress(const QString& text)
{
    const qsizetype schemeEnd = text.indexOf(QLatin1String("://"));
    // Without "://" schemeEnd is -1 and left() returns the whole text; the test below refuses that
    // case first.
    const QString scheme = text.left(schemeEnd).toLower();
    if (schemeEnd < 0
        || (scheme != QLatin1String("postgresql") && scheme != QLatin1String("postgres")))
        return refused(QStringLiteral("ожидается postgresql://сервер[:порт]/база"));
    QString rest = text.mid(schemeEnd + 3);
    QString query;
    // The query is cut off before '/' and '@' are looked for, so those characters in a parameter's
    // value cannot be mistaken for the address's own.
    if (const qsizetype mark = rest.indexOf(QLatin1Char('?')); mark >= 0) {
        query = rest.mid(mark + 1);
        rest = rest.left(mark);
    }
    const qsizetype slash = rest.indexOf(QLatin1Char('/'));
    QString authority = slash < 0 ? rest : rest.left(slash);
    ServerAddress address;
    address.database = slash < 0 ? QString() : decoded(rest.mid(slash + 1));
    // The last '@' ends the login, so "a@b@host" gives role "a@b".
    if (const qsizetype at = authority.lastIndexOf(QLatin1Char('@')); at >= 0) {
        const QString login = authority.left(at);
        // Tested before decoding: a plain colon means a password follows, while "%3A" is part of
        // the role.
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
    // A service may supply the host and database from its file, so both are required only without
    // one.
    if (address.service.isEmpty() && (address.host.isEmpty() || address.database.isEmpty()))
        return refused(QStringLiteral("не указан сервер или база"));
    return {address, {}};
}

}  // namespace k5t
