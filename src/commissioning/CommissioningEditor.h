#pragma once

#include "records/JournalEntry.h"

#include <QString>

#include <functional>
#include <optional>

namespace k5t {

// What the commissioning window needs of the main window's card editor and its cable choice.
// Start-up fills it from the main window, tests from a stand-in.
struct CommissioningEditor {
    // The slot of the card the editor shows.
    std::function<int()> currentSlot;
    // The editor holds edits that are not saved.
    std::function<bool()> hasUnsavedEdits;
    // Runs the editor's checks on the card as on screen; on a failure its field is shown and
    // focused in the editor, and the message comes back.
    std::function<std::optional<QString>()> checkCard;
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
