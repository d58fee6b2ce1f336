/*
 * Builds both key dialogs before the key table, because the table keeps references to them. Those
 * references survive returning the struct, since moving a unique_ptr does not move the object it
 * owns.
 */
#include "KeyWindows.h"

namespace k5t {

KeyWindows createKeyWindows(CardDatabase& database, MessageService& messages, DialogRunner& dialogs,
                            const Clock& clock, OneWire& reader,
                            std::function<void()> demoKeyToucher, QWidget* parent)
{
    KeyWindows windows;
    windows.enterKeyDialog =
        std::make_unique<TenterKeyDialog>(reader, clock, messages, dialogs, parent);
    // Without a toucher the button stays hidden, as the dialog's constructor left it.
    if (demoKeyToucher)
        windows.enterKeyDialog->setDemoKeyToucher(std::move(demoKeyToucher));
    windows.manualKeyDlg = std::make_unique<TmanualKeyDlg>(messages, dialogs, clock, parent);
    windows.keysForm = std::make_unique<TkeysForm>(database, *windows.enterKeyDialog,
                                                   *windows.manualKeyDlg, messages, parent);
    return windows;
}

}  // namespace k5t
