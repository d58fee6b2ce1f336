#include "PgCluster.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QUrl>

#include <unistd.h>

namespace {

const QString kBinDir = QStringLiteral("/usr/lib/postgresql/15/bin/");

const QStringList kServerSettings{
    QStringLiteral("-c listen_addresses=''"),
    QStringLiteral("-c max_connections=60"),
};

// The server need not survive a crash of the machine: its folder is gone with the test anyway.
const QStringList kNoSyncSettings{
    QStringLiteral("-c fsync=off"),
    QStringLiteral("-c synchronous_commit=off"),
    QStringLiteral("-c full_page_writes=off"),
};

}  // namespace

PgCluster::PgCluster(bool durableCommits)
    : m_asNobody(::geteuid() == 0), m_durableCommits(durableCommits)
{
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder: ") + m_dir.errorString();
        return;
    }
    if (init())
        start();
}

PgCluster::~PgCluster()
{
    if (m_running)
        run(kBinDir + QStringLiteral("pg_ctl"),
            {QStringLiteral("-D"), dataDir(), QStringLiteral("-m"), QStringLiteral("immediate"),
             QStringLiteral("-w"), QStringLiteral("stop")});
}

QString PgCluster::dataDir() const
{
    return m_dir.filePath(QStringLiteral("data"));
}

bool PgCluster::run(const QString& program, const QStringList& arguments, QString* output)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (m_asNobody)
        process.start(QStringLiteral("runuser"),
                      QStringList{QStringLiteral("-u"), QStringLiteral("nobody"),
                                  QStringLiteral("--"), program}
                          + arguments);
    else
        process.start(program, arguments);
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        m_error = program + QStringLiteral(" did not finish");
        return false;
    }
    const QString text = QString::fromUtf8(process.readAll());
    if (output)
        *output = text.trimmed();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        m_error = program + QStringLiteral(": ") + text;
        return false;
    }
    return true;
}

bool PgCluster::init()
{
    if (m_asNobody && ::chown(QFile::encodeName(m_dir.path()).constData(), 65534, 65534) != 0) {
        m_error = QStringLiteral("cannot give the temporary folder to nobody");
        return false;
    }
    if (!run(kBinDir + QStringLiteral("initdb"),
             {QStringLiteral("-D"), dataDir(), QStringLiteral("-U"), QString::fromLatin1(kAdmin),
              QStringLiteral("-A"), QStringLiteral("trust"), QStringLiteral("-E"),
              QStringLiteral("UTF8"), QStringLiteral("--locale=C"), QStringLiteral("--no-sync")}))
        return false;
    // The administrator alone is trusted; every other role proves itself with its password.
    QFile hba(QDir(dataDir()).filePath(QStringLiteral("pg_hba.conf")));
    if (!hba.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        m_error = QStringLiteral("cannot write pg_hba.conf");
        return false;
    }
    hba.write(
        QByteArrayLiteral("local all k5t_admin trust\n"
                          "local all all scram-sha-256\n"));
    return true;
}

bool PgCluster::start()
{
    const QString options =
        QStringLiteral("-k ") + m_dir.path() + QStringLiteral(" -p ") + QString::number(kPort)
        + QLatin1Char(' ') + kServerSettings.join(QLatin1Char(' '))
        + (m_durableCommits ? QString()
                            : QLatin1Char(' ') + kNoSyncSettings.join(QLatin1Char(' ')));
    m_running = run(kBinDir + QStringLiteral("pg_ctl"),
                    {QStringLiteral("-D"), dataDir(), QStringLiteral("-l"),
                     m_dir.filePath(QStringLiteral("server.log")), QStringLiteral("-o"), options,
                     QStringLiteral("-w"), QStringLiteral("-t"), QStringLiteral("60"),
                     QStringLiteral("start")});
    return m_running;
}

bool PgCluster::stop()
{
    const bool stopped =
        run(kBinDir + QStringLiteral("pg_ctl"),
            {QStringLiteral("-D"), dataDir(), QStringLiteral("-m"), QStringLiteral("fast"),
             QStringLiteral("-w"), QStringLiteral("stop")});
    m_running = !stopped;
    return stopped;
}

QString PgCluster::url(const QString& database, const QString& user) const
{
    const QString host = QString::fromLatin1(QUrl::toPercentEncoding(m_dir.path()));
    const QString login = user.isEmpty() ? QString() : user + QLatin1Char('@');
    return QStringLiteral("postgresql://%1%2:%3/%4")
        .arg(login, host, QString::number(kPort), database);
}

QStringList PgCluster::clientEnvironment(const QString& passwordFile) const
{
    QStringList environment = QProcessEnvironment::systemEnvironment().toStringList();
    environment.removeIf(
        [](const QString& entry) { return entry.startsWith(QLatin1String("PG")); });
    environment << QStringLiteral("PGPASSFILE=")
                       + (passwordFile.isEmpty()
                              ? m_dir.filePath(QStringLiteral("no-password-file"))
                              : passwordFile)
                << QStringLiteral("PGSERVICEFILE=")
                       + m_dir.filePath(QStringLiteral("no-service-file"))
                << QStringLiteral("PGSYSCONFDIR=") + m_dir.path();
    return environment;
}

bool PgCluster::psql(const QString& database, const QString& sql, QString* output,
                     const QString& user)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setEnvironment(clientEnvironment());
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(
        kBinDir + QStringLiteral("psql"),
        {QStringLiteral("-X"), QStringLiteral("-w"), QStringLiteral("-q"), QStringLiteral("-A"),
         QStringLiteral("-t"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
         QStringLiteral("-h"), m_dir.path(), QStringLiteral("-p"), QString::number(kPort),
         QStringLiteral("-U"), user, QStringLiteral("-d"), database, QStringLiteral("-c"), sql});
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        m_error = QStringLiteral("psql did not finish");
        return false;
    }
    const QString text = QString::fromUtf8(process.readAll()).trimmed();
    if (output)
        *output = text;
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        m_error = text;
        return false;
    }
    return true;
}

bool PgCluster::createDatabase(const QString& name)
{
    return psql(QStringLiteral("postgres"), QStringLiteral("CREATE DATABASE \"%1\"").arg(name));
}

bool PgCluster::createRole(const QString& name, const QString& password, const QString& extra)
{
    return psql(
        QStringLiteral("postgres"),
        QStringLiteral("CREATE ROLE \"%1\" LOGIN PASSWORD '%2' %3").arg(name, password, extra));
}
