// A serial module from another version of the program: the same entry point, another interface.
#include "platform/SerialModule.h"

extern "C" Q_DECL_EXPORT const k5t::SerialModuleFunctions* k5t_serial_module()
{
    static const k5t::SerialModuleFunctions functions{k5t::kSerialModuleVersion + 1, nullptr};
    return &functions;
}
