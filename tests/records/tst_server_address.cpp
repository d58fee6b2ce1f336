/*
 * Feeds address strings to readServerAddress and namesServer and checks what comes back. A table
 * pairs each URL with the host, port, database, role and SSL mode expected from it, and one test
 * body runs once per row. A reading holds an optional address and a problem text, so the body
 * makes sure of the address before it looks at the parts. Refusals are checked apart, without a
 * table.
 */
#include "server/ServerAddress.h"

#include <QTest>

using namespace k5t;

// How --db reads a server's address: the parts libpq gets, and what is refused.
class ServerAddressTest : public QObject {
    Q_OBJECT
private slots:
    void readsTheParts_data();
    void readsTheParts();
    void fileNamesAreNotServers();
};

void ServerAddressTest::readsTheParts_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("sslMode");
    // With no port in the URL the reading gives 5432, and with no role an empty text. The
    // localhost and socket folder rows below expect "prefer" instead of "require".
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
    // A plain slash would end the host part, so the folder's slashes come as %2F and have to be
    // decoded in the host.
    QTest::newRow("socket folder, encoded") << "postgresql://%2Fvar%2Frun%2Fpostgresql/cards"
                                            << "/var/run/postgresql" << 5432 << "cards"
                                            << ""
                                            << "prefer";
    // The brackets part the colons of the address from the one before the port; the host comes
    // back without them.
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
    // Has to come first: QVERIFY2 leaves the test when there is no address, so the lines below
    // never dereference an empty one.
    QVERIFY2(reading.address, qPrintable(reading.problem));
    QTEST(reading.address->host, "host");
    QTEST(reading.address->port, "port");
    QTEST(reading.address->database, "database");
    QTEST(reading.address->role, "role");
    QTEST(reading.address->sslMode, "sslMode");
    QVERIFY(reading.address->connectOptions().contains(QStringLiteral("sslmode=")
                                                       + reading.address->sslMode));
}

void ServerAddressTest::fileNamesAreNotServers()
{
    QVERIFY(!namesServer(QStringLiteral("ProgInfo_20.K5T")));
    QVERIFY(!namesServer(QStringLiteral("/home/ivan/база:2024.K5T")));
    QVERIFY(namesServer(QStringLiteral("postgresql://host/cards")));
    QVERIFY(namesServer(QStringLiteral("mysql://host/cards")));
    // 99999 is above 65535, the highest TCP port.
    QVERIFY(!readServerAddress(QStringLiteral("postgresql://host:99999/cards")).address);
    QVERIFY(!readServerAddress(QStringLiteral("postgresql://host/cards?user=x")).address);
}

QTEST_GUILESS_MAIN(ServerAddressTest)
#include "tst_server_address.moc"
