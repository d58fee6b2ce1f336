/*
 * Loads the charts library, resolves its C entry point and accepts its function table only if the
 * interface version matches. Callers get either the table or a failure text for the user, never
 * both.
 */
#include "ChartsModuleLoader.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

namespace k5t {

namespace {

constexpr auto kModuleFile = "k5t-charts.so";
constexpr auto kFolderVariable = "K5T_MODULE_DIR";

QString moduleFolder()
{
    // An unset variable and an empty one both lead to the default folder.
    const QString named = qEnvironmentVariable(kFolderVariable);
    if (!named.isEmpty())
        return named;
    return QDir(QCoreApplication::applicationDirPath())
        .filePath(QStringLiteral("../lib/k5t/modules"));
}

}  // namespace

ChartsModuleLoad loadChartsModule(const QString& folder)
{
    // With the program in /opt/bin, the default folder's ".." is folded away, giving
    // /opt/lib/k5t/modules/k5t-charts.so.
    const QString path = QDir::cleanPath(QDir(folder).filePath(QLatin1String(kModuleFile)));
    // Never unloaded: its widgets and their classes live as long as the program.
    QLibrary library(path);
    using Entry = const ChartsModuleFunctions* (*)();
    // resolve() loads the library itself, so null covers a missing file as well as a missing
    // symbol.
    const auto entry = reinterpret_cast<Entry>(library.resolve("k5t_charts_module"));
    if (entry == nullptr) {
        return {nullptr, QStringLiteral("Не удалось загрузить модуль графиков и печати %1: %2")
                             .arg(QDir::toNativeSeparators(path), library.errorString())};
    }
    const ChartsModuleFunctions* functions = entry();
    if (functions == nullptr || functions->interfaceVersion != kChartsModuleVersion) {
        return {nullptr,
                QStringLiteral("Модуль графиков и печати %1 не подходит к этой версии программы. "
                               "Переустановите программу.")
                    .arg(QDir::toNativeSeparators(path))};
    }
    return {functions, QString()};
}

const ChartsModuleLoad& chartsModule()
{
    // A failure is kept too: later calls return it without trying again.
    static const ChartsModuleLoad loaded = loadChartsModule(moduleFolder());
    return loaded;
}

}  // namespace k5t
