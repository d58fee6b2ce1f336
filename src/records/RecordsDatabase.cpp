#include "RecordsDatabase.h"

#include "RecordsSchema.h"
#include "server/ServerConnection.h"
#include "server/ServerSchema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QUrl>
#include <QVariant>

#include <atomic>

namespace k5t {

namespace {

// SQLite's primary result codes that tell us what went wrong; the driver reports them as text.
enum SqliteCode {
    SqlitePerm = 3,
    SqliteBusy = 5,
    SqliteLocked = 6,
    SqliteReadOnly = 8,
    SqliteIoError = 10,
    SqliteCorrupt = 11,
    SqliteFull = 13,
    SqliteCantOpen = 14,
    SqliteNotADatabase = 26,
};

int sqliteCode(const QSqlError& error)
{
    bool isNumber = false;
    const int code = error.nativeErrorCode().toInt(&isNumber);
    return isNumber ? (code & 0xFF) : -1;  // extended codes keep the primary one in the low byte
}

RecordsProblem problemOf(const QSqlError& error, RecordsProblem otherwise)
{
    switch (sqliteCode(error)) {
    case SqliteBusy:
    case SqliteLocked: return RecordsProblem::Busy;
    case SqliteCorrupt:
    case SqliteNotADatabase: return RecordsProblem::Damaged;
    case SqliteFull:
    case SqliteIoError:
    case SqliteReadOnly: return RecordsProblem::WriteFailed;
    default: return otherwise;
    }
}

QString detailOf(const QSqlError& error)
{
    switch (sqliteCode(error)) {
    case SqliteFull: return QStringLiteral("диск заполнен");
    case SqliteIoError: return QStringLiteral("ошибка записи на диск");
    case SqliteReadOnly:
    case SqlitePerm: return QStringLiteral("нет прав на запись");
    case SqliteCantOpen: return QStringLiteral("файл недоступен");
    default: return error.databaseText().isEmpty() ? error.text() : error.databaseText();
    }
}

QString uniqueConnectionName()
{
    static std::atomic<quint64> counter{0};
    return QStringLiteral("k5t-records-%1").arg(++counter);
}

// SQLite is told to open the file read-write but never to create it: the file must be the one made
// owner-only just before, not a new one with the process's default permissions.
QString openExistingUri(const QString& path)
{
    return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded)
           + QStringLiteral("?mode=rw");
}

}  // namespace

QString recordsProblemText(RecordsProblem problem, const QString& path, const QString& detail)
{
    if (problem == RecordsProblem::None)
        return {};  // every successful write says so: nothing to build
    const QString file = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    const QString untouched =
        QStringLiteral("Файл оставлен без изменений; новые записи в журнал не вносятся.");
    QString text;
    switch (problem) {
    case RecordsProblem::None: return {};
    case RecordsProblem::CannotCreate:
        text = QStringLiteral("Не удалось создать журнал\n%1").arg(file);
        break;
    case RecordsProblem::CannotOpen:
        text = QStringLiteral("Не удалось открыть журнал\n%1").arg(file);
        break;
    case RecordsProblem::Damaged:
        return QStringLiteral("Файл журнала\n%1\nповреждён. %2").arg(file, untouched);
    case RecordsProblem::NewerVersion:
        return QStringLiteral("Файл журнала\n%1\nзаписан более новой версией программы. %2")
            .arg(file, untouched);
    case RecordsProblem::Busy:
        return QStringLiteral("Журнал\n%1\nзанят другой программой; запись в журнал не сделана.")
            .arg(file);
    case RecordsProblem::WriteFailed:
        text = QStringLiteral("Не удалось сделать запись в журнал\n%1").arg(file);
        break;
    case RecordsProblem::ServerAway: break;  // the server's own text says it
    }
    return detail.isEmpty() ? text : text + QStringLiteral("\n(") + detail + QLatin1Char(')');
}

RecordsDatabase::RecordsDatabase(const RecordsPlace& place, int busyTimeoutMs,
                                 CommitDurability durability)
    : m_place(place),
      m_path(place.file),
      m_busyTimeoutMs(busyTimeoutMs),
      m_durability(durability),
      m_connectionName(uniqueConnectionName()),
      m_thread(QThread::currentThread())
{
    open();
}

RecordsDatabase::~RecordsDatabase()
{
    checkThread();
    close();
    QSqlDatabase::removeDatabase(m_connectionName);
}

void RecordsDatabase::checkThread() const
{
    Q_ASSERT_X(QThread::currentThread() == m_thread, "RecordsDatabase",
               "a connection is used on the thread that made it only");
}

void RecordsDatabase::close()
{
    m_usable = false;
    m_prepared.clear();  // before the connection they belong to
    if (m_db.isValid() && !m_server)
        m_db.close();
    m_db = QSqlDatabase();
    m_server.reset();
}

void RecordsDatabase::setProblem(RecordsProblem problem, const QString& detail)
{
    m_problem = problem;
    m_problemText = recordsProblemText(problem, m_path, detail);
}

void RecordsDatabase::fail(const QSqlError& error)
{
    if (talksToServer()) {
        failOnServer(error);
        return;
    }
    const RecordsProblem problem = problemOf(error, RecordsProblem::WriteFailed);
    setProblem(problem, problem == RecordsProblem::WriteFailed ? detailOf(error) : QString());
    if (problem == RecordsProblem::Damaged)
        close();
}

void RecordsDatabase::open()
{
    close();
    if (talksToServer()) {
        m_usable = openServer();
        if (m_usable)
            setProblem(RecordsProblem::None);
        else
            close();
        return;
    }
    if (createOwnerOnlyFile() && connect() && checkVersion() && switchToWal() && migrate()) {
        m_usable = true;
        setProblem(RecordsProblem::None);
        return;
    }
    close();
}

bool RecordsDatabase::openServer()
{
    m_server = std::make_unique<ServerConnection>(*m_place.server, m_place.password);
    if (!m_server->isOpen()) {
        m_problem =
            m_server->serverAway() ? RecordsProblem::ServerAway : RecordsProblem::CannotOpen;
        m_problemText = m_server->problem();
        return false;
    }
    m_db = m_server->database();
    // The tables keep the names they have in a records file; on the server they are the base's.
    QSqlQuery query(m_db);
    if (!query.exec(QStringLiteral("SET search_path TO k5t"))) {
        failOnServer(query.lastError());
        return false;
    }
    m_versionFound = serverSchemaVersion(*m_server);
    if (m_versionFound < 0) {
        m_problem = RecordsProblem::CannotOpen;
        m_problemText = m_server->problem();
        return false;
    }
    if (m_versionFound < firstServerSchemaWithRecords()) {
        m_problem = RecordsProblem::ServerAway;
        m_problemText = QStringLiteral(
                            "База карточек на сервере %1 ещё не хранит журнал: её обновляет "
                            "администратор командой k5t-cli db init.")
                            .arg(m_place.server->shown());
        return false;
    }
    return true;
}

// The connection is made anew for the next change or read: a server that went away and came back
// is used again without a restart. Nothing is closed here, where the failed query still lives.
void RecordsDatabase::failOnServer(const QSqlError& error)
{
    m_server->fail(error);
    m_problem = m_server->serverAway() ? RecordsProblem::ServerAway : RecordsProblem::WriteFailed;
    m_problemText = m_server->problem();
    m_usable = false;
}

bool RecordsDatabase::createOwnerOnlyFile()
{
    if (QFileInfo::exists(m_path))
        return true;
    QFile file(m_path);
    // NewOnly: if another program made the file meanwhile, its file is used as it is.
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || QFileInfo::exists(m_path))
        return true;
    setProblem(RecordsProblem::CannotCreate, file.errorString());
    return false;
}

bool RecordsDatabase::connect()
{
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    if (!m_db.isValid()) {
        setProblem(RecordsProblem::CannotOpen, QStringLiteral("нет драйвера SQLite для Qt"));
        return false;
    }
    m_db.setDatabaseName(openExistingUri(m_path));
    m_db.setConnectOptions(
        QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(m_busyTimeoutMs));
    if (!m_db.open()) {
        setProblem(problemOf(m_db.lastError(), RecordsProblem::CannotOpen),
                   detailOf(m_db.lastError()));
        return false;
    }
    return true;
}

bool RecordsDatabase::checkVersion()
{
    // Only reads: a file found damaged or too new must stay exactly as it is.
    QSqlQuery query(m_db);
    if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next()) {
        const QSqlError error = query.lastError();
        setProblem(problemOf(error, RecordsProblem::CannotOpen), detailOf(error));
        return false;
    }
    m_versionFound = query.value(0).toInt();
    if (m_versionFound > latestSchemaVersion()) {
        setProblem(RecordsProblem::NewerVersion);
        return false;
    }
    return true;
}

bool RecordsDatabase::switchToWal()
{
    QSqlQuery query(m_db);
    if (!query.exec(QStringLiteral("PRAGMA journal_mode = WAL")) || !query.next()) {
        fail(query.lastError());
        return false;
    }
    if (query.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0) {
        setProblem(RecordsProblem::CannotOpen, QStringLiteral("режим WAL недоступен"));
        return false;
    }
    // OnCommit: every entry is on the disk once its transaction has ended, a crash loses at most
    // the one being written. OnCheckpoint: WAL mode keeps the file whole whatever is lost.
    return query.exec(m_durability == CommitDurability::OnCommit
                          ? QStringLiteral("PRAGMA synchronous = FULL")
                          : QStringLiteral("PRAGMA synchronous = NORMAL"));
}

bool RecordsDatabase::migrate()
{
    if (m_versionFound == latestSchemaVersion())
        return true;
    m_usable = true;  // write() needs it; open() decides for good
    return write([this](QSqlQuery& query) {
        // Another program may have brought the file up to date since we looked.
        if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next())
            return false;
        const int version = query.value(0).toInt();
        if (version > latestSchemaVersion()) {
            setProblem(RecordsProblem::NewerVersion);
            return false;
        }
        const auto& steps = migrationSteps();
        for (auto step = steps.begin() + version; step != steps.end(); ++step)
            for (const QString& statement : step->statements)
                if (!query.exec(statement))
                    return false;
        return query.exec(QStringLiteral("PRAGMA user_version = %1").arg(latestSchemaVersion()));
    });
}

bool RecordsDatabase::worthRetrying() const
{
    return m_problem != RecordsProblem::Damaged && m_problem != RecordsProblem::NewerVersion;
}

bool RecordsDatabase::write(const std::function<bool(QSqlQuery&)>& work)
{
    checkThread();
    if (!m_usable && worthRetrying())
        open();
    if (!m_usable)
        return false;
    if (talksToServer())
        return writeOnServer(work);
    QSqlQuery& begin = prepared(QStringLiteral("BEGIN IMMEDIATE"));
    if (!begin.exec()) {
        fail(begin.lastError());
        return false;
    }
    QSqlQuery query(m_db);
    const RecordsProblem before = m_problem;
    if (!work(query)) {
        const QSqlError error = query.lastError();
        QSqlQuery(m_db).exec(QStringLiteral("ROLLBACK"));
        if (m_problem == before)  // `work` may have said why itself
            fail(error);
        return false;
    }
    QSqlQuery& commit = prepared(QStringLiteral("COMMIT"));
    if (!commit.exec()) {
        const QSqlError error = commit.lastError();
        QSqlQuery(m_db).exec(QStringLiteral("ROLLBACK"));
        fail(error);
        return false;
    }
    setProblem(RecordsProblem::None);
    return true;
}

bool RecordsDatabase::writeOnServer(const std::function<bool(QSqlQuery&)>& work)
{
    if (!m_db.transaction()) {
        failOnServer(m_db.lastError());
        return false;
    }
    QSqlQuery query(m_db);
    const RecordsProblem before = m_problem;
    if (!work(query)) {
        const QSqlError error = query.lastError();
        m_db.rollback();
        if (m_problem == before)
            failOnServer(error);
        return false;
    }
    if (!m_db.commit()) {
        const QSqlError error = m_db.lastError();
        m_db.rollback();
        failOnServer(error);
        return false;
    }
    setProblem(RecordsProblem::None);
    return true;
}

bool RecordsDatabase::readyToRead()
{
    checkThread();
    if (!m_usable && talksToServer())
        open();
    return m_usable;
}

qint64 RecordsDatabase::insertedId(QSqlQuery& query) const
{
    if (!talksToServer())
        return query.lastInsertId().toLongLong();
    // Qt's PostgreSQL driver gives an OID, which the tables do not have: the id is the last value
    // of the identity's sequence in this session.
    if (!query.exec(QStringLiteral("SELECT lastval()")) || !query.next())
        return 0;
    return query.value(0).toLongLong();
}

QSqlQuery RecordsDatabase::query() const
{
    checkThread();
    return QSqlQuery(m_db);
}

QSqlQuery& RecordsDatabase::prepared(const QString& sql)
{
    checkThread();
    auto found = m_prepared.find(sql);
    if (found == m_prepared.end())
        found = m_prepared.emplace(sql, PreparedStatement{QSqlQuery(m_db), false}).first;
    PreparedStatement& statement = found->second;
    // One that does not prepare says why when run.
    if (!statement.ready)
        statement.ready = statement.query.prepare(sql);
    return statement.query;
}

}  // namespace k5t
