#pragma once

#include "PgCluster.h"

#include <QString>
#include <QTemporaryDir>

// A throw-away server for the installers ivan and petr, who log in through a password file of the
// test's, and olga, who keeps none and types hers. This process becomes their client: libpq reads
// the test's files only. Each base is made as `k5t-cli db init` makes it, and granted to the three.
//
//     InstallersServer server;
//     QVERIFY2(server.isReady(), qPrintable(server.error()));
//     const QString base = server.newBase(QStringLiteral("cards"));
//     ServerCardStorage ivan(*readServerAddress(server.url(base, "ivan")).address);
class InstallersServer {
public:
    InstallersServer();

    [[nodiscard]] bool isReady() const { return m_ready; }
    [[nodiscard]] QString error() const { return m_error.isEmpty() ? m_cluster.error() : m_error; }
    [[nodiscard]] PgCluster& cluster() { return m_cluster; }

    // A new base named `prefix` and a number, laid out up to `version` (-1: the latest); empty
    // when it could not be made, error() saying why.
    [[nodiscard]] QString newBase(const QString& prefix, int version = -1);
    // Brings a base up to the latest layout, as the administrator's next db init does.
    bool upgrade(const QString& base);
    [[nodiscard]] QString url(const QString& base, const char* role) const;
    // Runs `statement` as the administrator; psql's output, or a warning and empty.
    QString sql(const QString& base, const QString& statement);

private:
    bool migrate(const QString& base, int version);

    QTemporaryDir m_dir;
    PgCluster m_cluster;
    QString m_error;
    int m_bases = 0;
    bool m_ready = false;
};
