#pragma once

#include <QString>

namespace k5t {

// What the user is told when the PC's 1-Wire reader cannot be used. Both go in a box titled
// "Внимание!", or to stderr from the command line.
[[nodiscard]] QString oneWireReaderErrorText();
// The reader is there but this user may not open `path`, its device node or w1 directory.
[[nodiscard]] QString oneWireAccessDeniedText(const QString& path);

}  // namespace k5t
