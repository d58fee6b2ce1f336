#pragma once

#include <QString>

#include <cstddef>

namespace k5t {

// What the report's first lines say of the check as a whole: «Проверка пройдена», or
// «Проверка не пройдена: 3 пункта».
[[nodiscard]] QString checkVerdictText(std::size_t failedCount);

}  // namespace k5t
