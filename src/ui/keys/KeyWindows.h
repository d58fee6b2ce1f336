#pragma once

#include "TenterKeyDialog.h"
#include "TkeysForm.h"
#include "TmanualKeyDlg.h"

#include <functional>
#include <memory>

namespace k5t {

class CardDatabase;
class OneWire;

// The key windows, created once at start-up and kept until exit. The reader they read from belongs
// to start-up and outlives them.
struct KeyWindows {
    std::unique_ptr<TenterKeyDialog> enterKeyDialog;
    std::unique_ptr<TmanualKeyDlg> manualKeyDlg;
    std::unique_ptr<TkeysForm> keysForm;
};

// Creates the reader dialog, the manual key dialog and the key table, in that order. Given a demo
// key toucher, the reader dialog gets a button that holds the demo key to the reader.
[[nodiscard]] KeyWindows createKeyWindows(CardDatabase& database, MessageService& messages,
                                          DialogRunner& dialogs, const Clock& clock,
                                          OneWire& reader, std::function<void()> demoKeyToucher,
                                          QWidget* parent);

}  // namespace k5t
