/*
 * Picks the card base to start with, keeps the last choice in the settings, and asks for a
 * password while a base needs one.
 */
#include "CardBaseChoice.h"

#include "app/common/StartupOptions.h"
#include "data/CardDatabase.h"
#include "records/CardBase.h"
#include "ui/common/DialogRunner.h"
#include "ui/records/LoginDialog.h"

#include <QSettings>

namespace k5t {

namespace {

const QString kBaseKey = QStringLiteral("base/last");

QSettings programSettings()
{
    return QSettings(QStringLiteral("k5t"), QStringLiteral("k5t"));
}

}  // namespace

QString rememberedBase()
{
    return programSettings().value(kBaseKey).toString();
}

void rememberBase(const QString& base)
{
    // The temporary QSettings writes the value out when it is destroyed at the end of this
    // statement.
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

void logInToCardBase(CardBase& base, DialogRunner& dialogs)
{
    LoginDialog dialog;
    // One dialog serves all the tries; each round shows the base's current problem, and cancelling
    // leaves the base still without its login.
    while (base.needsPassword()) {
        dialog.ask(base.shownName(), base.problem());
        if (dialogs.run(dialog) != QDialog::Accepted)
            return;
        base.setSessionPassword(dialog.password());
    }
}

}  // namespace k5t
