#include "CardBaseChoice.h"

#include "app/common/StartupOptions.h"
#include "data/CardDatabase.h"
#include "records/RecordsPlace.h"
#include "records/ServerAddress.h"
#include "records/ServerCardStorage.h"
#include "ui/common/DialogRunner.h"
#include "ui/records/LoginDialog.h"

#include <QDir>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>

namespace k5t {

namespace {

const QString kBaseKey = QStringLiteral("base/last");

QSettings programSettings()
{
    return QSettings(QStringLiteral("k5t"), QStringLiteral("k5t"));
}

// The outbox's name tells the servers apart.
QString fileNameOf(const ServerAddress& address)
{
    QString name = address.shown();
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9._-]+")), QStringLiteral("_"));
    return name;
}

// Beside the settings, where QSettings keeps them.
QString outboxFor(const ServerAddress& address)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                           + QStringLiteral("/k5t");
    return QDir(folder).filePath(QStringLiteral("outbox-%1.json").arg(fileNameOf(address)));
}

}  // namespace

QString rememberedBase()
{
    return programSettings().value(kBaseKey).toString();
}

void rememberBase(const QString& base)
{
    programSettings().setValue(kBaseKey, base);
}

QString startupBase(const StartupOptions& options)
{
    if (!options.database.isEmpty())
        return options.database;
    if (const QString remembered = rememberedBase(); !remembered.isEmpty())
        return remembered;
    return CardDatabase::composeDatabaseFileName();
}

std::optional<QString> openCardBase(CardDatabase& database, const QString& base)
{
    if (!namesServer(base)) {
        database.databaseFileName = base;
        return std::nullopt;
    }
    const ServerAddressReading reading = readServerAddress(base);
    if (!reading.address)
        return reading.problem;
    // The name its records waiting for the server are named after (RecordsPlace.h).
    database.databaseFileName = localNameOfServerBase(*reading.address);
    auto storage = std::make_unique<ServerCardStorage>(reading.address->forWindow());
    storage->setOutboxFile(outboxFor(*reading.address));
    database.setStorage(std::move(storage));
    return std::nullopt;
}

void logInToServerBase(CardDatabase& database, DialogRunner& dialogs)
{
    auto* storage = dynamic_cast<ServerCardStorage*>(database.storage());
    if (storage == nullptr)
        return;
    LoginDialog dialog;
    while (storage->needsPassword()) {
        dialog.ask(storage->shownName(), storage->problem());
        if (dialogs.run(dialog) != QDialog::Accepted)
            return;
        storage->setSessionPassword(dialog.password());
    }
}

}  // namespace k5t
