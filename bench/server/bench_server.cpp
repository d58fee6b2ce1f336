// Figures for a card base on a PostgreSQL server over the local socket, on a throw-away cluster
// of its own, which syncs its commits as a real one does: opening all 9000 cards beside psql's COPY
// of the same rows (target: at most 2x), saving one card (target: median at most 5 ms), and how
// soon another client hears of a save through NOTIFY (target: 99th percentile at most 200 ms).
//
//   k5t-bench-server [ROUNDS]      (default 7 rounds of opening, 200 saves, 1000 notifications)
#include "data/CardDatabase.h"
#include "data/CardDatabaseFile.h"
#include "data/MessageSink.h"
#include "data/Text1251.h"
#include "server/PgCluster.h"
#include "server/ServerAddress.h"
#include "server/ServerCardSaving.h"
#include "server/ServerCardStorage.h"
#include "server/ServerCardTransfer.h"
#include "server/ServerConnection.h"
#include "server/ServerSchema.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QSqlDriver>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace k5t;

namespace {

// Takes the list by value, so sorting leaves the caller's order alone, and expects at least one
// value. The index is p times the count, cut down to a whole number: 7 values at 0.5 give 3.5, so
// index 3, the middle one. The clamp keeps p = 1 on the last value.
double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(p * double(values.size())))];
}

Card benchCard(int i)
{
    // Value-initialised, so each field not set below is zero. Slot 17 gets device code 100017 and
    // card number "17".
    Card card{};
    card.deviceCode = std::uint32_t(100000 + i);
    setFieldText(card.cardNumber, QString::number(i));
    setFieldText(card.objectName, QStringLiteral("Объект номер %1").arg(i));
    setFieldText(card.apn1, QStringLiteral("internet"));
    card.changedAt = 45000.5 + i;
    return card;
}

// The in-process measurements all connect through here, so they read and write the same base under
// the same role.
ServerAddress addressOf(const PgCluster& server)
{
    return *readServerAddress(
                server.url(QStringLiteral("bench"), QString::fromLatin1(PgCluster::kAdmin)))
                .address;
}

bool prepareBase(PgCluster& server)
{
    if (!server.createDatabase(QStringLiteral("bench")))
        return false;
    // The database must exist before this connection to it is opened. The chain below then stops
    // at its first failure, with the schema in place before the cards are imported.
    ServerConnection connection(addressOf(server));
    std::vector<Card> cards(kSlotCount);
    for (int i = 0; i < kSlotCount; ++i)
        cards[std::size_t(i)] = benchCard(i);
    return connection.isOpen() && migrateServerBase(connection)
           && importCards(connection, cards, Card{});
}

double openMs(const PgCluster& server)
{
    QElapsedTimer wall;
    // Started before the connection is built, so connecting counts, as it does for psql in
    // copyMs(). The result is taken before the connection is torn down; a failed open or read
    // gives -1.
    wall.start();
    ServerConnection connection(addressOf(server));
    std::vector<Card> cards(kSlotCount);
    Card newCardTemplate{};
    if (!connection.isOpen() || !exportCards(connection, cards, newCardTemplate))
        return -1;
    return double(wall.nsecsElapsed()) / 1e6;
}

class SilentSink final : public MessageSink {
public:
    void showMessage(const QString&, const QString& text) override
    {
        // Goes to stderr, so the reason for a failed save shows without mixing into the figures on
        // stdout.
        std::fprintf(stderr, "%s\n", qPrintable(text));
    }
};

// As the window opens the base: connect, listen, check the schema, read every slot with its
// revision into the card table.
double windowOpenMs(const PgCluster& server)
{
    QElapsedTimer wall;
    wall.start();
    CardDatabase database(QStringLiteral("unused.K5T"));
    // The server storage goes in before load(), which is what makes load() read the server's
    // cards.
    database.setStorage(std::make_unique<ServerCardStorage>(addressOf(server)));
    if (!database.load().ok())
        return -1;
    return double(wall.nsecsElapsed()) / 1e6;
}

// As the window saves one card: the changed card from the revision it was read at.
double windowSaveMedianMs(const PgCluster& server, int saves)
{
    CardDatabase database(QStringLiteral("unused.K5T"));
    database.setStorage(std::make_unique<ServerCardStorage>(addressOf(server)));
    // Loading stays outside the timed part: only the saves after it are measured, all on this one
    // open database.
    if (!database.load().ok())
        return -1;
    SilentSink sink;
    std::vector<double> times;
    for (int n = 0; n < saves; ++n) {
        const int slot = n % kSlotCount;
        Card card = database.card(slot);
        // The cast keeps the low 8 bits: 199 stays 199, while 300 would become 44.
        card.entryDelay = static_cast<std::uint8_t>(n);
        QElapsedTimer wall;
        // Copying and editing the card are done by now; the clock covers store() and save()
        // together. One failed save gives up the whole measurement with -1.
        wall.start();
        database.store(slot, card);
        if (!database.save(sink))
            return -1;
        times.push_back(double(wall.nsecsElapsed()) / 1e6);
    }
    return percentile(times, 0.5);
}

// The yardstick for opening: a whole psql run, with process start and connection included. The
// rows are read back through a pipe and thrown away.
double copyMs(const PgCluster& server)
{
    QElapsedTimer wall;
    wall.start();
    QProcess psql;
    psql.setEnvironment(server.clientEnvironment());
    psql.start(QStringLiteral("/usr/lib/postgresql/15/bin/psql"),
               {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-h"),
                server.socketDir(), QStringLiteral("-U"), QString::fromLatin1(PgCluster::kAdmin),
                QStringLiteral("-d"), QStringLiteral("bench"), QStringLiteral("-c"),
                QStringLiteral("COPY (SELECT slot, card FROM k5t.cards ORDER BY slot) TO STDOUT")});
    // While it waits, QProcess keeps emptying psql's output into its own buffer, so psql does not
    // stall on a full pipe.
    psql.waitForFinished(60000);
    (void)psql.readAllStandardOutput();
    return double(wall.nsecsElapsed()) / 1e6;
}

void reportOpening(const PgCluster& server, int rounds)
{
    std::vector<double> ours;
    std::vector<double> window;
    std::vector<double> copy;
    // The three ways take turns within each round, so a slow spell of the machine falls on all of
    // them rather than on one.
    for (int round = 0; round < rounds; ++round) {
        ours.push_back(openMs(server));
        window.push_back(windowOpenMs(server));
        copy.push_back(copyMs(server));
    }
    std::printf(
        "open 9000 cards as the window does (connect, listen, read with revisions): "
        "median %.1f ms; ratio to psql COPY %.2f (target <= 2)\n",
        percentile(window, 0.5), percentile(window, 0.5) / percentile(copy, 0.5));
    const double a = percentile(ours, 0.5);
    const double b = percentile(copy, 0.5);
    std::printf(
        "open 9000 cards (connect + read): median %.1f ms; psql COPY TO STDOUT %.1f ms; "
        "ratio %.2f (target <= 2), %d rounds\n",
        a, b, a / b, rounds);
}

void reportSaving(const PgCluster& server, int saves)
{
    // One connection serves all the saves, so the cost of connecting is not in the figures.
    ServerConnection connection(addressOf(server));
    std::vector<double> times;
    for (int n = 0; n < saves; ++n) {
        // A stride of 37 spreads the saves over the base: slots 0, 37, 74 and so on. With 200
        // saves the last is 7363, so no slot repeats.
        const int slot = (n * 37) % kSlotCount;
        const std::optional<ServerCard> read = readServerCard(connection, slot);
        if (!read)
            return;
        Card card = read->card;
        card.deviceCode += 1;
        QElapsedTimer wall;
        wall.start();
        // Passes back the revision just read, outside the timed part. Any outcome but Saved ends
        // the report without printing a figure.
        const ServerSave save = saveServerCard(connection, slot, card, read->revision);
        times.push_back(double(wall.nsecsElapsed()) / 1e6);
        if (save.outcome != ServerSave::Outcome::Saved)
            return;
    }
    std::printf("save one card: median %.2f ms, p90 %.2f ms over %d saves (target median <= 5)\n",
                percentile(times, 0.5), percentile(times, 0.9), saves);
}

void reportNotifications(const PgCluster& server, int changes)
{
    ServerConnection saver(addressOf(server));
    ServerConnection listener(addressOf(server));
    // Subscribed before the first save, since PostgreSQL delivers a NOTIFY only to sessions
    // already listening.
    QSqlDriver* driver = listener.database().driver();
    if (!driver->subscribeToNotification(QStringLiteral("k5t_cards")))
        return;
    QElapsedTimer wall;
    std::vector<double> delays;
    QEventLoop loop;
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, &loop, &QEventLoop::quit);
    // Runs from the event loop and reads the clock restarted after the latest save. The loop is
    // the context object, so the connection ends with it.
    QObject::connect(driver, &QSqlDriver::notification, &loop, [&] {
        delays.push_back(double(wall.nsecsElapsed()) / 1e6);
        loop.quit();
    });
    for (int n = 0; n < changes; ++n) {
        const int slot = n % 100;
        // Slots come round again every 100 changes, and each save moves the revision on, so the
        // card is read afresh every time.
        const std::optional<ServerCard> read = readServerCard(saver, slot);
        if (!read)
            return;
        Card card = read->card;
        card.deviceCode += 1;
        wall.start();  // the save commits on its own: its return is the moment of commit
        if (saveServerCard(saver, slot, card, read->revision).outcome != ServerSave::Outcome::Saved)
            return;
        wall.restart();
        // Restarting the single-shot timer gives each change its own two seconds, so a
        // notification that never comes cannot hang the run.
        giveUp.start(2000);
        // Waits only if this change is still uncounted: a quit() made before exec() has no effect,
        // and the loop would sit until the timer.
        if (delays.size() < std::size_t(n + 1))
            loop.exec();
    }
    std::printf(
        "another client hears of a save: median %.2f ms, p99 %.2f ms over %zu of %d "
        "changes (target p99 <= 200)\n",
        percentile(delays, 0.5), percentile(delays, 0.99), delays.size(), changes);
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // Text that is not a number converts to 0, so "abc" and "-3" both give one round.
    const int rounds = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 7;
    PgCluster server(true);
    if (!server.isRunning() || !prepareBase(server)) {
        std::fprintf(stderr, "no server: %s\n", qPrintable(server.error()));
        return 1;
    }
    // Opening is measured first, on the base as imported, before the saves below change its cards.
    reportOpening(server, rounds);
    reportSaving(server, 200);
    std::printf(
        "save one card as the window does (optimistic, from the revision read): "
        "median %.2f ms over 200 (target <= 5)\n",
        windowSaveMedianMs(server, 200));
    reportNotifications(server, 1000);
    return 0;
}
