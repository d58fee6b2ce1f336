#include "RecordsPlace.h"

#include "RecordsFiles.h"

#include <QDir>
#include <QRegularExpression>
#include <QStandardPaths>

namespace k5t {

// The window's and the command line's data folders differ by program name: this one is shared.
QString localNameOfServerBase(const ServerAddress& address)
{
    QString name = address.shown();
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9._-]+")), QStringLiteral("_"));
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                           + QStringLiteral("/k5t");
    QDir().mkpath(folder);
    return QDir(folder).filePath(QStringLiteral("server-%1.K5T").arg(name));
}

RecordsPlace serverRecordsPlace(const ServerAddress& address, const QString& password)
{
    RecordsPlace place(journalFileName(localNameOfServerBase(address)));
    place.server = address;
    place.password = password;
    return place;
}

}  // namespace k5t
