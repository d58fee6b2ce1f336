// The serial module's one entry point.
#include "SerialD2xx.h"
#include "SerialModule.h"

namespace {

k5t::D2xx* makeSerialD2xx(const QString& explicitPortPath)
{
    return new k5t::SerialD2xx(explicitPortPath);
}

}  // namespace

extern "C" Q_DECL_EXPORT const k5t::SerialModuleFunctions* k5t_serial_module()
{
    // As a function-local static, the table outlives the call, so the returned pointer stays
    // usable while the module is loaded.
    static const k5t::SerialModuleFunctions functions{k5t::kSerialModuleVersion, makeSerialD2xx};
    return &functions;
}
