#pragma once

#include <QString>

// The program's own modules: parts that need large libraries few sessions use at start-up, kept in
// shared libraries that are loaded on first use. Each exports one function that hands back a table
// of functions whose first member is the table's version.
namespace k5t {

struct ProgramModule {
    const void* functions = nullptr;  // null when it could not be loaded
    QString failure;                  // why, for the user
};

// lib/k5t/modules beside the program's bin folder, in the build tree as once installed; the
// variable K5T_MODULE_DIR names another folder, for programs that do not live in bin, such as the
// tests.
[[nodiscard]] QString programModuleFolder();

// Loads `fileName` from `folder` and calls its `entry`; a module whose table is not of `version`
// is refused. `purpose` names the module for the user ("графиков и печати"). Never unloaded: what
// it made lives as long as the program.
[[nodiscard]] ProgramModule loadProgramModule(const QString& folder, const QString& fileName,
                                              const char* entry, int version,
                                              const QString& purpose);

}  // namespace k5t
