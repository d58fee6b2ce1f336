/*
 * Finds the module folder, loads a library from it and hands back its function table once the
 * version matches, or a message for the user.
 */
#include "ProgramModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

namespace k5t {

QString programModuleFolder()
{
    const QString named = qEnvironmentVariable("K5T_MODULE_DIR");
    if (!named.isEmpty())
        return named;
    return QDir(QCoreApplication::applicationDirPath())
        .filePath(QStringLiteral("../lib/k5t/modules"));
}

ProgramModule loadProgramModule(const QString& folder, const QString& fileName, const char* entry,
                                int version, const QString& purpose)
{
    const QString path = QDir::cleanPath(QDir(folder).filePath(fileName));
    QLibrary library(path);
    using Entry = const void* (*)();
    // resolve() loads the library first, so null covers both a missing file and a missing entry;
    // errorString() tells which.
    const auto call = reinterpret_cast<Entry>(library.resolve(entry));
    if (call == nullptr) {
        return {nullptr, QStringLiteral("Не удалось загрузить модуль %1 %2: %3")
                             .arg(purpose, QDir::toNativeSeparators(path), library.errorString())};
    }
    const void* functions = call();
    // The leading int is read before anything else, as the rest of the table's layout depends on
    // it.
    if (functions == nullptr || *static_cast<const int*>(functions) != version) {
        return {nullptr, QStringLiteral("Модуль %1 %2 не подходит к этой версии программы. "
                                        "Переустановите программу.")
                             .arg(purpose, QDir::toNativeSeparators(path))};
    }
    // QLibrary's destructor does not unload, so the table outlives the local object.
    return {functions, QString()};
}

}  // namespace k5t
