#pragma once

class QCoreApplication;

namespace k5t {

// The toolkit's own dialogs that the program opens (the report's print preview, page setup and
// printing, the file dialog that asks where to save) speak Russian like the rest of the program,
// whatever the system's language. Without the toolkit's translations installed they stay English;
// nothing else changes.
void installToolkitTexts(QCoreApplication& application);

}  // namespace k5t
