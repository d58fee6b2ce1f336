/*
 * Prepares a private server for tests and turns the test process itself into its client. The
 * constructor creates the roles, writes the password file and exports the PG variables; m_ready
 * becomes true only when the whole chain has succeeded. newBase() and upgrade() both go through
 * migrate(), which connects as the administrator, while sql() and the grants run through psql.
 */
#include "InstallersServer.h"

#include "server/ServerAddress.h"
#include "server/ServerConnection.h"
#include "server/ServerSchema.h"

#include <QFile>

using namespace k5t;

InstallersServer::InstallersServer()
{
    if (!m_dir.isValid() || !m_cluster.isRunning())
        return;
    if (!m_cluster.createRole(QStringLiteral("ivan"), QStringLiteral("ivan-pass"))
        || !m_cluster.createRole(QStringLiteral("petr"), QStringLiteral("petr-pass"))
        || !m_cluster.createRole(QStringLiteral("olga"), QStringLiteral("olga-pass")))
        return;
    const QString passwords = m_dir.filePath(QStringLiteral("pgpass"));
    QFile file(passwords);
    // The rights are narrowed before the passwords go in: libpq ignores a password file that the
    // group or others can access.
    if (!file.open(QIODevice::WriteOnly)
        || !file.setPermissions(QFile::ReadOwner | QFile::WriteOwner)
        || file.write("*:*:*:ivan:ivan-pass\n*:*:*:petr:petr-pass\n") < 0) {
        m_error = file.errorString();
        return;
    }
    file.close();
    // The value is everything after the first '=', so "PGPASSFILE=/tmp/a=b" yields the name
    // PGPASSFILE and the value "/tmp/a=b".
    for (const QString& entry : m_cluster.clientEnvironment(passwords))
        if (entry.startsWith(QLatin1String("PG")))
            qputenv(qPrintable(entry.section(QLatin1Char('='), 0, 0)),
                    entry.section(QLatin1Char('='), 1).toUtf8());
    m_ready = true;
}

QString InstallersServer::newBase(const QString& prefix, int version)
{
    // The number is used up even when a later step fails, so a retry with "cards" moves from
    // cards1 to cards2.
    const QString base = QStringLiteral("%1%2").arg(prefix).arg(++m_bases);
    if (!m_cluster.createDatabase(base)
        || !migrate(base, version < 0 ? latestServerSchemaVersion() : version))
        return {};
    if (!m_cluster.psql(base, QStringLiteral("GRANT k5t_installers TO ivan, petr, olga")))
        return {};
    return base;
}

bool InstallersServer::upgrade(const QString& base)
{
    return migrate(base, latestServerSchemaVersion());
}

bool InstallersServer::migrate(const QString& base, int version)
{
    ServerConnection admin(*readServerAddress(url(base, PgCluster::kAdmin)).address);
    if (admin.isOpen() && migrateServerBase(admin, version))
        return true;
    m_error = admin.problem();
    return false;
}

QString InstallersServer::url(const QString& base, const char* role) const
{
    return m_cluster.url(base, QString::fromLatin1(role));
}

QString InstallersServer::sql(const QString& base, const QString& statement)
{
    QString output;
    if (!m_cluster.psql(base, statement, &output))
        qWarning("%s", qPrintable(m_cluster.error()));
    return output;
}
