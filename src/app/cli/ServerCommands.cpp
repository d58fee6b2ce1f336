/*
 * Prepares a card base on a PostgreSQL server and copies whole bases between it and a card file.
 * dbCommand picks the action by its word and argument count, and each action opens its own
 * connection through connectTo, which prints the reason when it fails. Cards pass through a vector
 * of kSlotCount entries with the new-card template beside it. An import reads the file before it
 * connects, and an export writes the file only after the server has delivered the cards.
 */
#include "ServerCommands.h"

#include "CliOutput.h"
#include "data/CardDatabaseFile.h"
#include "server/ServerAddress.h"
#include "server/ServerCardTransfer.h"
#include "server/ServerConnection.h"
#include "server/ServerSchema.h"

#include <QFileInfo>

#include <algorithm>
#include <memory>
#include <vector>

namespace k5t::cli {

namespace {

const QString kUsage = QStringLiteral("db init URL | db import ФАЙЛ URL | db export URL ФАЙЛ");

// The server's connection, or nullptr after telling why there is none.
std::unique_ptr<ServerConnection> connectTo(const QString& url)
{
    const ServerAddressReading reading = readServerAddress(url);
    if (!reading.address) {
        printError(reading.problem);
        return nullptr;
    }
    auto connection = std::make_unique<ServerConnection>(*reading.address);
    if (!connection->isOpen()) {
        printError(connection->problem());
        return nullptr;
    }
    return connection;
}

// For a step that failed on an open connection: the reason is taken from the connection, so call
// it before anything else uses that connection.
int failed(const ServerConnection& connection)
{
    printError(connection.problem());
    return ExitFailure;
}

int init(const QString& url)
{
    const auto connection = connectTo(url);
    if (!connection)
        return ExitFailure;
    if (!migrateServerBase(*connection))
        return failed(*connection);
    printLine(QStringLiteral("База карточек на сервере готова, версия схемы %1.")
                  .arg(latestServerSchemaVersion()));
    return ExitOk;
}

int importFile(const QString& fileName, const QString& url)
{
    std::vector<Card> cards(kSlotCount);
    Card newCardTemplate{};
    // The loader reports which file it really used. If that is not the file named on the command
    // line, the import is refused even though the load itself succeeded.
    const LoadResult loaded = loadCardDatabase(fileName, cards, newCardTemplate);
    // A file read in part would become a base with cards missing: nothing is imported.
    if (!loaded.ok() || QFileInfo(loaded.usedFile) != QFileInfo(fileName)) {
        printError(QStringLiteral("Файл базы карточек %1 не прочитан; на сервер ничего не "
                                  "передано.")
                       .arg(fileName));
        return ExitFailure;
    }
    const auto connection = connectTo(url);
    if (!connection)
        return ExitFailure;
    if (!importCards(*connection, cards, newCardTemplate))
        return failed(*connection);
    // Only used slots are counted, so the number is that of real cards and not kSlotCount.
    printLine(QStringLiteral("На сервер перенесено карточек: %1.")
                  .arg(std::count_if(cards.begin(), cards.end(), isCardUsed)));
    return ExitOk;
}

int exportFile(const QString& url, const QString& fileName)
{
    const auto connection = connectTo(url);
    if (!connection)
        return ExitFailure;
    std::vector<Card> cards(kSlotCount);
    Card newCardTemplate{};
    // A failed export returns here, before the target file is touched.
    if (!exportCards(*connection, cards, newCardTemplate))
        return failed(*connection);
    // The save is given this sink for its messages, so a failed save adds no line of its own here.
    StderrMessageSink messages;
    if (!saveCardDatabase(fileName, cards, newCardTemplate, messages))
        return ExitFailure;
    printLine(QStringLiteral("С сервера выгружено карточек: %1.")
                  .arg(std::count_if(cards.begin(), cards.end(), isCardUsed)));
    return ExitOk;
}

}  // namespace

int dbCommand(CliContext& context)
{
    const QStringList& arguments = context.arguments;
    // value(0) gives an empty string when there are no arguments, so a bare `db` falls through to
    // the usage error. The sizes below count the action word too: `import FILE URL` is three.
    const QString action = arguments.value(0);
    if (action == QLatin1String("init") && arguments.size() == 2)
        return init(arguments[1]);
    if (action == QLatin1String("import") && arguments.size() == 3)
        return importFile(arguments[1], arguments[2]);
    if (action == QLatin1String("export") && arguments.size() == 3)
        return exportFile(arguments[1], arguments[2]);
    throw UsageError{kUsage};
}

}  // namespace k5t::cli
