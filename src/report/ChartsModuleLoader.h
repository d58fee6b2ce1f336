#pragma once

#include "ChartsModule.h"

#include <QString>

namespace k5t {

struct ChartsModuleLoad {
    const ChartsModuleFunctions* functions = nullptr;  // null when it could not be loaded
    QString failure;                                   // why, for the user
};

// The charts module, loaded from programModuleFolder() on the first call and kept for the rest of
// the run.
[[nodiscard]] const ChartsModuleLoad& chartsModule();

// Loads the module from `folder`; for the tests of a missing or foreign module.
[[nodiscard]] ChartsModuleLoad loadChartsModule(const QString& folder);

}  // namespace k5t
