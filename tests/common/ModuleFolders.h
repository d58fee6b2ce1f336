#pragma once

#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace k5t::test {

// A folder whose module file `fileName` is not a library at all.
inline QString folderWithBrokenModule(const QTemporaryDir& folder, const QString& fileName)
{
    QFile file(folder.filePath(fileName));
    if (!file.open(QIODevice::WriteOnly) || file.write("not a library\n") < 0)
        qFatal("could not write the broken module");
    return folder.path();
}

}  // namespace k5t::test
