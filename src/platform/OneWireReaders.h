#pragma once

#include "OneWire.h"
#include "OneWireBackendSpec.h"

#include <memory>

namespace k5t {

// The PC's 1-Wire reader backend that `spec` names. Only the program's start-up calls this.
[[nodiscard]] std::unique_ptr<OneWire> createOneWireReader(const OneWireBackendSpec& spec);

}  // namespace k5t
