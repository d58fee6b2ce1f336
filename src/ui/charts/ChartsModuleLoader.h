#pragma once

#include "ChartsModule.h"

#include <QString>

namespace k5t {

struct ChartsModuleLoad {
    const ChartsModuleFunctions* functions = nullptr;  // null when it could not be loaded
    QString failure;                                   // why, for the user
};

// The charts module, loaded on the first call and kept for the rest of the run. It lies in
// lib/k5t/modules beside the program's bin folder, in the build tree as once installed; the
// variable K5T_MODULE_DIR names another folder, for programs that do not live in bin, such as the
// tests.
[[nodiscard]] const ChartsModuleLoad& chartsModule();

// Loads the module from `folder`; for the tests of a missing or foreign module.
[[nodiscard]] ChartsModuleLoad loadChartsModule(const QString& folder);

}  // namespace k5t
