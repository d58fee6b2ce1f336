#pragma once

class QCoreApplication;

namespace k5t {

// The toolkit's own words that the programs show (the report's print preview, page setup and
// printing, the file dialog that asks where to save, the command line's "Usage:" and "Options:")
// are Russian like the rest of the program, whatever the system's language. Without the toolkit's
// translations installed they stay English; nothing else changes.
void installToolkitTexts(QCoreApplication& application);

}  // namespace k5t
