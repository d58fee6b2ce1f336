// A charts module from another version of the program: the same entry point, another interface.
#include "report/ChartsModule.h"

extern "C" Q_DECL_EXPORT const k5t::ChartsModuleFunctions* k5t_charts_module()
{
    static const k5t::ChartsModuleFunctions functions{k5t::kChartsModuleVersion + 1, nullptr,
                                                      nullptr, nullptr};
    return &functions;
}
