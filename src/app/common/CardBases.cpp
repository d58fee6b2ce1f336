/*
 * Picks a card base by its name. A name that stands for a server is parsed as an address and
 * opened together with an outbox file of its own, while any other name goes straight to a card
 * file. An address that cannot be read gives no base, only the problem the parser reported.
 */
#include "CardBases.h"

#include "records/FileCardBase.h"
#include "server/ServerAddress.h"
#include "server/ServerCardBase.h"

#include <QDir>
#include <QRegularExpression>
#include <QStandardPaths>

namespace k5t {

namespace {

// The outbox's name tells the servers apart.
QString fileNameOf(const ServerAddress& address)
{
    QString name = address.shown();
    // A run of other characters shrinks to one underscore, so "host:5432/cards" would become
    // "host_5432_cards" and the slash cannot start a subfolder.
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9._-]+")), QStringLiteral("_"));
    return name;
}

// Beside the window's settings, where QSettings keeps them.
QString outboxFor(const ServerAddress& address)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                           + QStringLiteral("/k5t");
    return QDir(folder).filePath(QStringLiteral("outbox-%1.json").arg(fileNameOf(address)));
}

}  // namespace

CardBaseOpening openCardBase(const QString& name)
{
    if (!namesServer(name))
        return {std::make_unique<FileCardBase>(name), {}};
    const ServerAddressReading reading = readServerAddress(name);
    if (!reading.address)
        return {nullptr, reading.problem};
    return {std::make_unique<ServerCardBase>(*reading.address, outboxFor(*reading.address)), {}};
}

}  // namespace k5t
