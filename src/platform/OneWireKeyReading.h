#pragma once

#include "OneWire.h"

#include <atomic>
#include <functional>

namespace k5t {

class Clock;

enum class KeyReadOutcome {
    Confirmed,     // one key was confirmed four times
    ReaderError,   // no reader, the port would not open, or a read failed
    AccessDenied,  // the reader is there, but this user may not open it
    Stopped,       // the stop request ended the reading
};

struct KeyReadResult {
    KeyReadOutcome outcome = KeyReadOutcome::Stopped;
    OneWireId identifier{};  // the confirmed key, when confirmed
    QString deniedPath;      // the refused device node or directory, when access was denied
};

// What to tell the user of a reading that was neither confirmed nor stopped.
[[nodiscard]] QString keyReadFailureText(const KeyReadResult& result);

// One reading of a key from the PC's reader, as the reader dialog's worker and `k5t-cli read-key`
// run it: look for reader ports, open port 0 (tried even when none was found), read until a key is
// confirmed (OneWireKeyConfirmation), a read fails or `stopRequested` is set, and close the port if
// it opened. An open refused for lack of rights is told apart from a missing reader. `showCount`
// gets the confirmation count after every read that did not fail.
//
// A stop is tested before every read, and a read that ends after a stop is taken as the stop
// whatever it reports: stopping the reader makes the pending read return a failure, and that is
// no fault of the reader.
[[nodiscard]] KeyReadResult readConfirmedKey(OneWire& reader, const Clock& clock,
                                             const std::atomic<bool>& stopRequested,
                                             const std::function<void(int)>& showCount);

}  // namespace k5t
