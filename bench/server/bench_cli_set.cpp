// How long one `k5t-cli set` takes beside `k5t-cli show` of the same card, each a whole run of the
// program against a base of 9000 cards on a throw-away cluster of its own (target: set at most 3x
// show). Both pay for starting the program and connecting; set reads the card, writes it, and
// reads nothing else unless the card moved on since the revision it is given.
//
//   k5t-bench-cli-set [RUNS]      (default 15 runs of each)
#include "data/CardDatabaseFile.h"
#include "data/CardFixtures.h"
#include "server/PgCluster.h"
#include "server/ServerAddress.h"
#include "server/ServerCardTransfer.h"
#include "server/ServerConnection.h"
#include "server/ServerSchema.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace k5t;

namespace {

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Every card passes the editor's checks, each with a code of its own.
bool prepareBase(PgCluster& server, const QString& url)
{
    if (!server.createDatabase(QStringLiteral("bench")))
        return false;
    ServerConnection connection(*readServerAddress(url).address);
    std::vector<Card> cards(kSlotCount);
    for (int i = 0; i < kSlotCount; ++i)
        cards[std::size_t(i)] = test::checkedCard(std::uint32_t(i), QString::number(i));
    return connection.isOpen() && migrateServerBase(connection)
           && importCards(connection, cards, Card{});
}

// One run of the program, in milliseconds; -1 when it failed.
double runMs(const PgCluster& server, const QStringList& arguments)
{
    QProcess cli;
    cli.setEnvironment(server.clientEnvironment());
    QElapsedTimer wall;
    wall.start();
    cli.start(QStringLiteral(K5T_BIN_DIR "/k5t-cli"), arguments);
    if (!cli.waitForFinished(60000) || cli.exitCode() != 0) {
        std::fprintf(stderr, "%s\n", cli.readAllStandardError().constData());
        return -1;
    }
    return double(wall.nsecsElapsed()) / 1e6;
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 15;
    PgCluster server(true);
    const QString url = server.url(QStringLiteral("bench"), QString::fromLatin1(PgCluster::kAdmin));
    if (!server.isRunning() || !prepareBase(server, url)) {
        std::fprintf(stderr, "no server: %s\n", qPrintable(server.error()));
        return 1;
    }
    std::vector<double> show;
    std::vector<double> set;
    for (int run = 0; run < runs; ++run) {
        const QString row = QString::number(1 + (run * 613) % kSlotCount);
        show.push_back(runMs(server, {QStringLiteral("--db"), url, QStringLiteral("show"), row}));
        set.push_back(runMs(server, {QStringLiteral("--db"), url, QStringLiteral("set"), row,
                                     QStringLiteral("remark=run %1").arg(run)}));
        if (show.back() < 0 || set.back() < 0)
            return 1;
    }
    const double a = median(set);
    const double b = median(show);
    std::printf(
        "k5t-cli set: median %.1f ms; k5t-cli show: median %.1f ms; ratio %.2f "
        "(target <= 3), %d runs of each on 9000 cards\n",
        a, b, a / b, runs);
    return 0;
}
