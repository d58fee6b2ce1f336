#pragma once

#include <QString>

namespace k5t::bench {

// Writes a database file with all 9000 slots in use, each card filled as an installer would.
[[nodiscard]] bool writeFullDatabase(const QString& path);

}  // namespace k5t::bench
