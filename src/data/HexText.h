#pragma once

#include <QString>

#include <cstdint>
#include <span>

namespace k5t {

// Each byte as two upper-case hexadecimal digits followed by one blank: "52 01 AD ".
[[nodiscard]] QString BytesToHexText(std::span<const std::uint8_t> bytes);

}  // namespace k5t
