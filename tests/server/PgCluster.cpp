/*
 * Drives PostgreSQL's command-line tools as child processes to keep one temporary server. The
 * constructor runs initdb and then pg_ctl; both go through run(), which switches account under
 * root, while psql() starts its client directly. start() and the address builders read the same
 * m_port, so a changed port reaches the server only with its next start. A command that fails in
 * run() or psql() leaves its message in m_error, and a later success does not clear it.
 */
#include "PgCluster.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QUrl>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const QString kBinDir = QStringLiteral("/usr/lib/postgresql/15/bin/");

const QStringList kServerSettings{
    QStringLiteral("-c max_connections=60"),
};

// The server need not survive a crash of the machine: its folder is gone with the test anyway.
const QStringList kNoSyncSettings{
    QStringLiteral("-c fsync=off"),
    QStringLiteral("-c synchronous_commit=off"),
    QStringLiteral("-c full_page_writes=off"),
};

// A port nobody holds now; another program taking it before the server does is unlikely.
int freeLocalPort()
{
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    if (probe < 0)
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = -1;
    // The port is still 0 from the zeroed address, which makes the kernel choose a free one;
    // getsockname() then tells which. Closing the probe releases it for the server.
    if (::bind(probe, reinterpret_cast<sockaddr*>(&address), length) == 0
        && ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(probe);
    return port;
}

}  // namespace

PgCluster::PgCluster(bool durableCommits)
    : m_asNobody(::geteuid() == 0), m_durableCommits(durableCommits)
{
    // A constructor cannot return a failure, so each early end leaves m_running false and the
    // reason in m_error.
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder: ") + m_dir.errorString();
        return;
    }
    if (init())
        start();
}

PgCluster::~PgCluster()
{
    // Nothing in the data folder is worth a clean shutdown, hence immediate mode. -w waits for the
    // server to be gone, and m_dir, being a member, is removed only after this body ends.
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
    // "--" ends runuser's own options, so that "-D" and the like reach the program.
    if (m_asNobody)
        process.start(QStringLiteral("runuser"),
                      QStringList{QStringLiteral("-u"), QStringLiteral("nobody"),
                                  QStringLiteral("--"), program}
                          + arguments);
    else
        process.start(program, arguments);
    // The limit is two minutes, longer than the 60 seconds start() allows pg_ctl. A program that
    // could not be started at all ends up here too, since waitForFinished() then returns false.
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
    // This has to precede initdb, which runs as nobody and creates the data folder inside this
    // one.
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
    // Truncating the file initdb made, rather than replacing it, keeps its owner, so a server
    // running as nobody can still read it.
    if (!hba.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        m_error = QStringLiteral("cannot write pg_hba.conf");
        return false;
    }
    // PostgreSQL applies the first line that matches, so the administrator's line must stand above
    // the one for all roles.
    hba.write(
        QByteArrayLiteral("local all k5t_admin trust\n"
                          "local all all scram-sha-256\n"));
    return true;
}

bool PgCluster::start()
{
    // pg_ctl hands this string to the server, where it overrides postgresql.conf.
    // m_listenAddresses is empty until listenOverSsl() sets it, and an empty listen_addresses
    // means no TCP at all, just the socket in the folder given by -k.
    const QString options =
        QStringLiteral("-k ") + m_dir.path() + QStringLiteral(" -p ") + QString::number(m_port)
        + QStringLiteral(" -c listen_addresses='") + m_listenAddresses + QStringLiteral("' ")
        + kServerSettings.join(QLatin1Char(' '))
        + (m_durableCommits ? QString()
                            : QLatin1Char(' ') + kNoSyncSettings.join(QLatin1Char(' ')));
    // -l sends the server's log to a file instead of the output pipe that run() reads.
    m_running = run(kBinDir + QStringLiteral("pg_ctl"),
                    {QStringLiteral("-D"), dataDir(), QStringLiteral("-l"),
                     m_dir.filePath(QStringLiteral("server.log")), QStringLiteral("-o"), options,
                     QStringLiteral("-w"), QStringLiteral("-t"), QStringLiteral("60"),
                     QStringLiteral("start")});
    return m_running;
}

bool PgCluster::stop(bool immediate)
{
    const bool stopped = run(kBinDir + QStringLiteral("pg_ctl"),
                             {QStringLiteral("-D"), dataDir(), QStringLiteral("-m"),
                              immediate ? QStringLiteral("immediate") : QStringLiteral("fast"),
                              QStringLiteral("-w"), QStringLiteral("stop")});
    // After a failed stop the server still counts as running, so the destructor tries once more.
    m_running = !stopped;
    return stopped;
}

QString PgCluster::url(const QString& database, const QString& user) const
{
    // The slashes must be encoded, or the first would end the host part: "/tmp/x" becomes
    // "%2Ftmp%2Fx".
    const QString host = QString::fromLatin1(QUrl::toPercentEncoding(m_dir.path()));
    const QString login = user.isEmpty() ? QString() : user + QLatin1Char('@');
    // All values go into a single arg() call on purpose. Chained calls would take the "%2" of an
    // encoded "%2Ftmp" for a place marker and put the port there.
    return QStringLiteral("postgresql://%1%2:%3/%4")
        .arg(login, host, QString::number(m_port), database);
}

QString PgCluster::sslUrl(const QString& database, const QString& user) const
{
    return QStringLiteral("postgresql://%1@127.0.0.1:%2/%3?sslmode=require")
        .arg(user, QString::number(m_port), database);
}

bool PgCluster::listenOverSsl()
{
    const int port = freeLocalPort();
    if (port <= 0) {
        m_error = QStringLiteral("no free port on 127.0.0.1");
        return false;
    }
    const QString certificate = QDir(dataDir()).filePath(QStringLiteral("server.crt"));
    const QString key = QDir(dataDir()).filePath(QStringLiteral("server.key"));
    // Both commands go through run() so that the key belongs to the account the server runs under.
    // -nodes leaves it without a passphrase, which nobody could type at start, and PostgreSQL
    // refuses a key file that others can access, hence the chmod.
    if (!run(QStringLiteral("openssl"),
             {QStringLiteral("req"), QStringLiteral("-new"), QStringLiteral("-x509"),
              QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-nodes"),
              QStringLiteral("-newkey"), QStringLiteral("rsa:2048"), QStringLiteral("-subj"),
              QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-keyout"), key,
              QStringLiteral("-out"), certificate})
        || !run(QStringLiteral("chmod"), {QStringLiteral("600"), key}))
        return false;
    QFile settings(QDir(dataDir()).filePath(QStringLiteral("postgresql.conf")));
    QFile hba(QDir(dataDir()).filePath(QStringLiteral("pg_hba.conf")));
    if (!settings.open(QIODevice::Append) || !hba.open(QIODevice::Append)) {
        m_error = QStringLiteral("cannot write the server's settings");
        return false;
    }
    settings.write("ssl = on\nssl_cert_file = 'server.crt'\nssl_key_file = 'server.key'\n");
    // hostssl lines match encrypted connections only; a plain TCP connection finds no matching
    // line and is refused.
    hba.write(
        "hostssl all k5t_admin 127.0.0.1/32 trust\n"
        "hostssl all all 127.0.0.1/32 scram-sha-256\n");
    // Closing writes out the buffered text, which the server must find when it starts again.
    settings.close();
    hba.close();
    if (m_running && !stop())
        return false;
    // The socket's file name contains the port as well, so addresses taken from url() before this
    // call no longer lead to the server.
    m_port = port;
    m_listenAddresses = QStringLiteral("127.0.0.1");
    return start();
}

QStringList PgCluster::processIds(const QString& user)
{
    QString sessions;
    if (!psql(QStringLiteral("postgres"),
              QStringLiteral("SELECT string_agg(pid::text, ' ') FROM pg_stat_activity "
                             "WHERE usename = '%1'")
                  .arg(user),
              &sessions))
        return {};
    QFile pidFile(QDir(dataDir()).filePath(QStringLiteral("postmaster.pid")));
    if (!pidFile.open(QIODevice::ReadOnly))
        return {};
    // The first line of postmaster.pid is the server's own process id, so it leads the list.
    // Without sessions string_agg gives NULL, which psql prints as nothing, and the list is that
    // one id; with "412 415" it has three.
    return QStringList{QString::fromLatin1(pidFile.readLine()).trimmed()}
           + sessions.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

QStringList PgCluster::clientEnvironment(const QString& passwordFile) const
{
    // Dropping the variables is not enough, as libpq would fall back to the password and service
    // files in the home folder. They are therefore replaced by paths in the temporary folder, and
    // PGSYSCONFDIR keeps the system-wide service file out.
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
    // With no input to read and -w forbidding a password prompt, psql fails at once where it would
    // otherwise wait. -X skips the user's psqlrc, which could alter the output.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(
        kBinDir + QStringLiteral("psql"),
        {QStringLiteral("-X"), QStringLiteral("-w"), QStringLiteral("-q"), QStringLiteral("-A"),
         QStringLiteral("-t"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
         QStringLiteral("-h"), m_dir.path(), QStringLiteral("-p"), QString::number(m_port),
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
    // The connection goes to "postgres", which initdb creates, because the new database does not
    // exist yet. The double quotes keep the name's letter case.
    return psql(QStringLiteral("postgres"), QStringLiteral("CREATE DATABASE \"%1\"").arg(name));
}

bool PgCluster::createRole(const QString& name, const QString& password, const QString& extra)
{
    // Roles belong to the whole cluster, so one made here can log in to each database. `extra`
    // follows as bare SQL, the place for further role options.
    return psql(
        QStringLiteral("postgres"),
        QStringLiteral("CREATE ROLE \"%1\" LOGIN PASSWORD '%2' %3").arg(name, password, extra));
}
