// One installer's client for the concurrency tests: random edits of shared cards, or new cards,
// each logged with its outcome as one line on stdout.
//
//   URL edit CLIENT EDITS SLOTS: "saved SLOT FROM TO REMARK" | "conflict SLOT FROM NOW"
//   URL new CLIENT COUNT: "new SLOT"
//   URL window CLIENT EDITS SLOTS OUTBOX: saves as the window does; says "loaded", then waits for
//   a line on its input before the first edit
#include "data/CardDatabase.h"
#include "data/Text1251.h"
#include "server/ServerAddress.h"
#include "server/ServerCardSaving.h"
#include "server/ServerCardStorage.h"
#include "server/ServerConnection.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QThread>

#include <cstdio>

using namespace k5t;

namespace {

void say(const QString& line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);  // the test follows the edits as they go
}

int edit(ServerConnection& connection, int client, int edits, int cardCount)
{
    QRandomGenerator random(static_cast<quint32>(client) * 7919U + 1U);
    for (int n = 0; n < edits; ++n) {
        const int slot = static_cast<int>(random.bounded(static_cast<quint32>(cardCount)));
        const std::optional<ServerCard> read = readServerCard(connection, slot);
        if (!read)
            return 1;
        Card card = read->card;
        const QString remark = QStringLiteral("c%1e%2").arg(client).arg(n);
        setFieldText(card.remark, remark);
        card.changedAt = 45000.0 + n;
        // The installer thinks a moment between reading and saving: others may save meanwhile.
        if (random.bounded(4U) == 0)
            QThread::usleep(random.bounded(2000U));
        const ServerSave save = saveServerCard(connection, slot, card, read->revision);
        switch (save.outcome) {
        case ServerSave::Outcome::Saved:
            say(QStringLiteral("saved %1 %2 %3 %4")
                    .arg(slot)
                    .arg(read->revision)
                    .arg(save.now.revision)
                    .arg(remark));
            break;
        case ServerSave::Outcome::Conflict:
            say(QStringLiteral("conflict %1 %2 %3")
                    .arg(slot)
                    .arg(read->revision)
                    .arg(save.now.revision));
            break;
        case ServerSave::Outcome::Failed:
            std::fputs(qPrintable(connection.problem()), stderr);
            return 1;
        }
    }
    return 0;
}

int create(ServerConnection& connection, int client, int count)
{
    for (int n = 0; n < count; ++n) {
        Card card{};
        card.deviceCode = static_cast<std::uint32_t>(client * 100000 + n);
        card.changedAt = 45000.0;
        const ServerSave save = saveNewServerCard(connection, card);
        if (save.outcome != ServerSave::Outcome::Saved) {
            std::fputs(qPrintable(connection.problem()), stderr);
            return 1;
        }
        say(QStringLiteral("new %1").arg(save.now.slot));
    }
    return 0;
}

class SilentMessages final : public MessageSink {
public:
    void showMessage(const QString&, const QString&) override {}
};

// Lets notifications and the storage's checks in for a moment.
void breathe(int ms)
{
    QElapsedTimer waited;
    waited.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    } while (waited.elapsed() < ms);
}

// The first failed save of an outage also records a programming that succeeded meanwhile: its
// stamp must wait in the outbox.
void stampWhileAway(CardDatabase& database, ServerCardStorage& storage, int slot,
                    MessageSink& messages)
{
    database.hold(slot);
    database.stamp(slot, 0xBEEF, QDateTime::currentDateTime());
    (void)database.save(messages);
    database.hold(-1);
    if (storage.waitingInOutbox() > 0)
        say(QStringLiteral("queued"));
}

bool saveUntilTaken(CardDatabase& database, ServerCardStorage& storage, int slot, const Card& card,
                    MessageSink& messages)
{
    QElapsedTimer waited;
    waited.start();
    bool told = false;
    for (;;) {
        database.store(slot, card);
        if (database.save(messages))
            return true;
        if (!told) {
            told = true;
            say(QStringLiteral("unreachable"));
            stampWhileAway(database, storage, (slot + 1) % kSlotCount, messages);
        }
        if (waited.elapsed() > 60000)
            return false;
        breathe(100);
    }
}

int editAsTheWindow(const ServerAddress& address, int client, int edits, int cardCount,
                    const QString& outbox)
{
    CardDatabase database(QStringLiteral("unused.K5T"));
    auto made = std::make_unique<ServerCardStorage>(address);
    ServerCardStorage& storage = *made;
    storage.setOutboxFile(outbox);
    storage.setConflictResolver([](const CardConflict&) { return ConflictChoice::KeepTheirs; });
    database.setStorage(std::move(made));
    if (!database.load().ok()) {
        std::fputs(qPrintable(database.loadProblem()), stderr);
        return 1;
    }
    say(QStringLiteral("loaded"));
    // All clients start their edits together, however long each took to start.
    char go[8];
    if (std::fgets(go, sizeof go, stdin) == nullptr)
        return 1;
    SilentMessages messages;
    QRandomGenerator random(static_cast<quint32>(client) * 7919U + 5U);
    for (int n = 0; n < edits; ++n) {
        breathe(random.bounded(3U));
        const int slot = static_cast<int>(random.bounded(static_cast<quint32>(cardCount)));
        Card card = database.card(slot);
        const QString remark = QStringLiteral("w%1e%2").arg(client).arg(n);
        setFieldText(card.remark, remark);
        if (!saveUntilTaken(database, storage, slot, card, messages))
            return 1;
        if (fieldText(database.card(slot).remark) == remark)
            say(QStringLiteral("saved %1 %2 %3").arg(slot).arg(storage.revision(slot)).arg(remark));
        else
            say(QStringLiteral("conflict %1").arg(slot));
    }
    QElapsedTimer waited;
    waited.start();
    while (storage.waitingInOutbox() > 0 && waited.elapsed() < 60000)
        breathe(100);
    if (storage.waitingInOutbox() > 0)
        return 1;
    say(QStringLiteral("outbox empty"));
    return 0;
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 5)
        return 2;
    const ServerAddressReading reading = readServerAddress(arguments[1]);
    if (!reading.address)
        return 2;
    if (arguments[2] == QLatin1String("window") && arguments.size() == 7)
        return editAsTheWindow(*reading.address, arguments[3].toInt(), arguments[4].toInt(),
                               arguments[5].toInt(), arguments[6]);
    ServerConnection connection(*reading.address);
    if (!connection.isOpen()) {
        std::fputs(qPrintable(connection.problem()), stderr);
        return 1;
    }
    const int client = arguments[3].toInt();
    if (arguments[2] == QLatin1String("edit") && arguments.size() == 6)
        return edit(connection, client, arguments[4].toInt(), arguments[5].toInt());
    if (arguments[2] == QLatin1String("new"))
        return create(connection, client, arguments[4].toInt());
    return 2;
}
