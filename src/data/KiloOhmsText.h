#pragma once

#include <QString>

#include <cstdint>

namespace k5t {

// A loop's resistance as the report and the commissioning check write it, in kilo-ohms with a
// decimal comma and no digit lost ("4,65 кОм", "0,035 кОм"), or ">60 кОм" for an open loop.
[[nodiscard]] QString kiloOhmsText(std::uint16_t ohms);

}  // namespace k5t
