#pragma once

#include "records/JournalEntry.h"

#include <QString>

#include <functional>
#include <optional>

namespace k5t {

// What the commissioning flow needs of the card editor and the cable choice: the main window's in
// the program, the row and cable named on the command line in `k5t-cli commission`, a stand-in in
// tests. A member left empty is a thing that front end does not have.
struct CommissioningEditor {
    // The slot of the card the editor shows.
    std::function<int()> currentSlot;
    // The editor holds edits that are not saved.
    std::function<bool()> hasUnsavedEdits;
    // The flow's check of the card failed at this field (the control's object name): it is shown
    // and focused in the editor.
    std::function<void(const QString& fieldName)> showFailedField;
    // Saves the edits as «Сохранить» does; the failure's message when a check failed or the file
    // could not be written.
    std::function<std::optional<QString>()> saveEdits;
    // Puts the editor into editing at the field of the last failed check.
    std::function<void()> fixInEditor;
    // The cable the device jobs use (asking the user when several are attached).
    std::function<QString()> cableSerial;
    // Where every device job's entry goes; must not wait for the disk.
    std::function<void(JournalEntry)> addJournalEntry;
};

}  // namespace k5t
