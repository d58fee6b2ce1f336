/*
 * Names what lies beside a card file by replacing the file's last extension with a suffix, in the
 * same folder.
 */
#include "RecordsFiles.h"

#include <QDir>
#include <QFileInfo>

namespace k5t {

namespace {

QString besideDatabase(const QString& databaseFileName, const QString& suffix)
{
    const QFileInfo database(databaseFileName);
    const QString name = database.completeBaseName() + suffix;
    // Both `a.K5T` and `./a.K5T` have the path "." and get a bare name back.
    return database.path() == QLatin1String(".") ? name : QDir(database.path()).filePath(name);
}

}  // namespace

QString journalFileName(const QString& databaseFileName)
{
    return besideDatabase(databaseFileName, QStringLiteral(".journal.sqlite"));
}

QString backupFolderName(const QString& databaseFileName)
{
    return besideDatabase(databaseFileName, QStringLiteral(".backups"));
}

}  // namespace k5t
