#pragma once

#include "D2xx.h"

#include <QString>

#include <cstddef>

// What the serial module offers: the cable backend over the system's serial ports. Qt Serial Port
// and udev, which it needs, are loaded with the module when a cable is first used rather than with
// the program. Only the D2xx interface crosses into it.
namespace k5t {

struct SerialModuleFunctions {
    int interfaceVersion = 0;
    // The backend of SerialD2xx(explicitPortPath), owned by the caller.
    D2xx* (*makeSerialD2xx)(const QString& explicitPortPath) = nullptr;
};

static_assert(offsetof(SerialModuleFunctions, interfaceVersion) == 0);

// Raised whenever a declaration above changes, so that a module left from another build is refused.
inline constexpr int kSerialModuleVersion = 1;

}  // namespace k5t

extern "C" const k5t::SerialModuleFunctions* k5t_serial_module();
