/*
 * Fetches the charts module's function table and hands on either the table or the text of the
 * failure.
 */
#include "ChartsModuleLoader.h"

#include "platform/ProgramModule.h"

namespace k5t {

ChartsModuleLoad loadChartsModule(const QString& folder)
{
    const ProgramModule module =
        loadProgramModule(folder, QStringLiteral("k5t-charts.so"), "k5t_charts_module",
                          kChartsModuleVersion, QStringLiteral("графиков и печати"));
    return {static_cast<const ChartsModuleFunctions*>(module.functions), module.failure};
}

const ChartsModuleLoad& chartsModule()
{
    // Initialised once, even when several threads call at the same time, so a failed load is kept
    // too and not tried again.
    static const ChartsModuleLoad loaded = loadChartsModule(programModuleFolder());
    return loaded;
}

}  // namespace k5t
