#pragma once

#include "TenterKeyDialog.h"
#include "TkeysForm.h"
#include "TmanualKeyDlg.h"
#include "platform/OneWire.h"
#include "platform/OneWireBackendSpec.h"

#include <memory>

namespace k5t {

class CardDatabase;

// The key windows and the reader they use, created once at start-up and kept until exit. Members
// are released in reverse order, so the reader outlives the dialog that reads from it.
struct KeyWindows {
    std::unique_ptr<OneWire> reader;
    std::unique_ptr<TenterKeyDialog> enterKeyDialog;
    std::unique_ptr<TmanualKeyDlg> manualKeyDlg;
    std::unique_ptr<TkeysForm> keysForm;
};

// Creates the reader dialog, the manual key dialog and the key table, in that order. The reader
// is the backend `oneWire` names; in the demo it is an emulated one, and the reader dialog gets a
// button that holds the demo key to it.
[[nodiscard]] KeyWindows createKeyWindows(CardDatabase& database, MessageService& messages,
                                          DialogRunner& dialogs, const Clock& clock, bool demo,
                                          const OneWireBackendSpec& oneWire, QWidget* parent);

}  // namespace k5t
