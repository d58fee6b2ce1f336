#include "server/ServerAddress.h"
#include "server/ServerConnection.h"

#include <QSqlError>

#include <QTest>

using namespace k5t;

// How --db reads a server's address: the parts libpq gets, and what is refused.
class ServerAddressTest : public QObject {
    Q_OBJECT
private slots:
    void readsTheParts_data();
    void readsTheParts();
    void fileNamesAreNotServers();
    void valuesCannotNameParametersOfTheirOwn_data();
    void valuesCannotNameParametersOfTheirOwn();
    void everyValueIsQuotedAsLibpqReadsIt();
    void failuresAreToldByTheirState_data();
    void failuresAreToldByTheirState();
};

void ServerAddressTest::readsTheParts_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("sslMode");
    QTest::newRow("company server: encryption required") << "postgresql://db.example.ru/cards"
                                                         << "db.example.ru" << 5432 << "cards"
                                                         << ""
                                                         << "require";
    QTest::newRow("port and role") << "postgres://ivan@10.0.0.5:6432/k5t"
                                   << "10.0.0.5" << 6432 << "k5t"
                                   << "ivan"
                                   << "require";
    QTest::newRow("sslmode given wins") << "postgresql://db.example.ru/cards?sslmode=verify-full"
                                        << "db.example.ru" << 5432 << "cards"
                                        << ""
                                        << "verify-full";
    QTest::newRow("this machine") << "postgresql://localhost/cards"
                                  << "localhost" << 5432 << "cards"
                                  << ""
                                  << "prefer";
    QTest::newRow("socket folder, encoded") << "postgresql://%2Fvar%2Frun%2Fpostgresql/cards"
                                            << "/var/run/postgresql" << 5432 << "cards"
                                            << ""
                                            << "prefer";
    QTest::newRow("IPv6") << "postgresql://[fe80::1]:5433/cards"
                          << "fe80::1" << 5433 << "cards"
                          << ""
                          << "require";
    QTest::newRow("encoded names") << "postgresql://%D0%B8@host/%D0%B1%D0%B0%D0%B7%D0%B0"
                                   << "host" << 5432 << "база"
                                   << "и"
                                   << "require";
}

void ServerAddressTest::readsTheParts()
{
    QFETCH(QString, url);
    const ServerAddressReading reading = readServerAddress(url);
    QVERIFY2(reading.address, qPrintable(reading.problem));
    QTEST(reading.address->host, "host");
    QTEST(reading.address->port, "port");
    QTEST(reading.address->database, "database");
    QTEST(reading.address->role, "role");
    QTEST(reading.address->sslMode, "sslMode");
    QVERIFY(reading.address->connectOptions().contains(
        QStringLiteral("sslmode='") + reading.address->sslMode + QLatin1Char('\'')));
}

void ServerAddressTest::fileNamesAreNotServers()
{
    QVERIFY(!namesServer(QStringLiteral("ProgInfo_20.K5T")));
    QVERIFY(!namesServer(QStringLiteral("/home/ivan/база:2024.K5T")));
    QVERIFY(namesServer(QStringLiteral("postgresql://host/cards")));
    QVERIFY(namesServer(QStringLiteral("mysql://host/cards")));
    QVERIFY(!readServerAddress(QStringLiteral("postgresql://host:99999/cards")).address);
    QVERIFY(!readServerAddress(QStringLiteral("postgresql://host/cards?user=x")).address);
}

// A value that a connection string would read as more than itself is refused, whichever part of
// the address it is in, and the refusal does not repeat it (it may hold a password).
void ServerAddressTest::valuesCannotNameParametersOfTheirOwn_data()
{
    QTest::addColumn<QString>("url");
    QTest::newRow("service turning encryption off")
        << "postgresql://db.example.ru/cards?sslmode=require&service=k5t%20sslmode%3Ddisable";
    QTest::newRow("service carrying a password")
        << "postgresql://db.example.ru/cards?service=k5t%20password%3Dsecret";
    QTest::newRow("service quoted") << "postgresql://db/cards?service=%27a%27%20host%3Devil";
    QTest::newRow("service with a tab") << "postgresql://db/cards?service=k5t%09sslmode%3Ddisable";
    QTest::newRow("database with a parameter")
        << "postgresql://db.example.ru/cards%20sslmode%3Ddisable";
    QTest::newRow("host with a space") << "postgresql://db%20sslmode/cards";
    QTest::newRow("role with a quote") << "postgresql://iv%27an@db.example.ru/cards";
    QTest::newRow("role with a backslash") << "postgresql://iv%5Can@db.example.ru/cards";
    QTest::newRow("host with a semicolon") << "postgresql://db%3Bsslmode%3Ddisable/cards";
    QTest::newRow("host with a line feed") << "postgresql://db%0Asslmode=disable/cards";
}

void ServerAddressTest::valuesCannotNameParametersOfTheirOwn()
{
    QFETCH(QString, url);
    const ServerAddressReading reading = readServerAddress(url);
    QVERIFY2(!reading.address,
             qPrintable(reading.address ? reading.address->connectOptions() : QString()));
    QVERIFY2(reading.problem.contains(QStringLiteral("не может содержать")),
             qPrintable(reading.problem));
    QVERIFY(!reading.problem.contains(QStringLiteral("secret")));
    QVERIFY(!reading.problem.contains(QStringLiteral("disable")));
}

// Whatever a caller puts into an address, libpq reads each value whole.
void ServerAddressTest::everyValueIsQuotedAsLibpqReadsIt()
{
    ServerAddress address;
    address.host = QStringLiteral("db");
    address.database = QStringLiteral("it's a \\ base");
    address.service = QStringLiteral("x sslmode=disable");
    const QString options = address.connectOptions();
    QVERIFY2(options.contains(QStringLiteral("dbname='it\\'s a \\\\ base'")), qPrintable(options));
    QVERIFY2(options.contains(QStringLiteral("service='x sslmode=disable'")), qPrintable(options));
    QCOMPARE(quotedConnectionValue(QStringLiteral("a'b\\c")), QStringLiteral("'a\\'b\\\\c'"));
    QVERIFY(!isPlainConnectionValue(QStringLiteral("a b")));
    QVERIFY(isPlainConnectionValue(QStringLiteral("ivan p"), true));
    QVERIFY(!isPlainConnectionValue(QStringLiteral("ivan\tp"), true));
    QVERIFY(isPlainConnectionValue(QStringLiteral("/tmp/k5t-сокет.1")));
}

void ServerAddressTest::failuresAreToldByTheirState_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("open");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("failure");
    QTest::addColumn<QString>("told");
    const int statement = QSqlError::StatementError;
    const int connecting = QSqlError::ConnectionError;
    const int away = int(ServerFailure::Away);
    const int refused = int(ServerFailure::Refused);
    QTest::newRow("SSL connection lost")
        << statement << "" << false << "SSL SYSCALL error: EOF detected" << away << "прервалась";
    QTest::newRow("closed, no state")
        << statement << "" << true << "server closed the connection unexpectedly" << away
        << "прервалась";
    QTest::newRow("shut down by the administrator")
        << statement << "57P01" << true << "terminating connection" << away << "прервалась";
    QTest::newRow("starting up") << statement << "57P03" << true
                                 << "the database system is starting up" << away << "запускается";
    QTest::newRow("starting up, at connect")
        << connecting << "" << false
        << "FATAL:  the database system is not yet accepting connections" << away << "запускается";
    QTest::newRow("read-only") << statement << "25006" << true
                               << "cannot execute UPDATE in a read-only transaction" << away
                               << "только читает";
    QTest::newRow("disk full") << statement << "53100" << true
                               << "could not extend file: No space left on device" << away
                               << "закончилось место";
    QTest::newRow("lock waited too long")
        << statement << "55P03" << true << "canceling statement due to lock timeout" << away
        << "другой пользователь";
    QTest::newRow("not an installer")
        << statement << "42501" << true << "permission denied for schema k5t" << refused
        << "k5t_installers";
    QTest::newRow("no card base") << statement << "42P01" << true
                                  << "relation \"k5t.cards\" does not exist" << refused
                                  << "db init";
    QTest::newRow("device code taken")
        << statement << "K5D01" << true << "device code 31999 is already used" << refused
        << "Такой код УО уже есть в базе";
    QTest::newRow("wrong password")
        << connecting << "" << false << "password authentication failed for user \"ivan\""
        << int(ServerFailure::LoginRefused) << "не принял вход";
    QTest::newRow("verify-full without a root certificate")
        << connecting << "" << false
        << "root certificate file \"/home/ivan/.postgresql/root.crt\" does not exist" << away
        << "корневой сертификат";
    QTest::newRow("answered, but nothing done")
        << int(QSqlError::NoError) << "" << true << "" << refused << "сервер не сообщил причину";
    QTest::newRow("no word from the server")
        << statement << "XX000" << true << "" << away << "сервер не сообщил причину";
}

// Whether the server is away is read from the connection and the class of its SQLSTATE, and the
// installer is told what to do in Russian, whatever libpq's words.
void ServerAddressTest::failuresAreToldByTheirState()
{
    QFETCH(int, type);
    QFETCH(QString, state);
    QFETCH(bool, open);
    QFETCH(QString, message);
    QFETCH(int, failure);
    QFETCH(QString, told);
    const QSqlError error(QString(), message, QSqlError::ErrorType(type), state);
    QCOMPARE(int(serverFailure(error, open)), failure);
    ServerAddress address;
    address.host = QStringLiteral("db");
    const QString text = serverProblemText(error, address, ServerFailure(failure));
    QVERIFY2(text.contains(told), qPrintable(text));
    QVERIFY2(!text.trimmed().endsWith(QLatin1Char(':')), qPrintable(text));
    QVERIFY2(!text.contains(QStringLiteral("нет базы или роли")), qPrintable(text));
    QVERIFY2(!text.contains(QStringLiteral("защищённое соединение")), qPrintable(text));
}

QTEST_GUILESS_MAIN(ServerAddressTest)
#include "tst_server_address.moc"
