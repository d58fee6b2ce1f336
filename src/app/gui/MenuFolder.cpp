/*
 * Creates the menu folder when it is missing and makes it the working directory, returning the
 * message to show on failure and nullopt on success.
 */
#include "MenuFolder.h"

#include <QDir>
#include <QFileInfo>

namespace k5t {

std::optional<QString> enterMenuFolder(const QString& home)
{
    const QString folder = QDir(home).filePath(QLatin1String(kMenuFolderName));
    const QDir homeDir(home);
    // mkdir also fails for a folder that already exists, so that case is tested first.
    if (!QFileInfo(folder).isDir()
        && !homeDir.mkdir(QLatin1String(kMenuFolderName),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return QStringLiteral("Не удалось создать папку %1.").arg(QDir::toNativeSeparators(folder));
    if (!QDir::setCurrent(folder))
        return QStringLiteral("Не удалось перейти в папку %1.")
            .arg(QDir::toNativeSeparators(folder));
    return std::nullopt;
}

}  // namespace k5t
