#pragma once

#include "app/common/HardwareRoot.h"
#include "app/common/StartupOptions.h"
#include "app/gui/GuiRecords.h"
#include "commissioning/CommissioningEditor.h"
#include "data/CardDatabase.h"
#include "platform/Clock.h"
#include "records/CardBase.h"
#include "ui/commissioning/Commissioning.h"
#include "ui/common/CaretRest.h"
#include "ui/common/DialogRunner.h"
#include "ui/common/MessageService.h"
#include "ui/control/TForm4.h"
#include "ui/keys/KeyWindows.h"
#include "ui/main/TForm1.h"
#include "ui/main/TForm2.h"
#include "ui/main/TftdiDialog.h"

#include <memory>

namespace k5t {

class CommissioningWindow;

// What the windows share for the whole run; it outlives every window.
struct GuiServices {
    StartupOptions options;
    CardDatabase database;
    // Where the cards live; made after the database and gone before it. None until useBase, and
    // createWindows then takes the card file the database names.
    std::unique_ptr<CardBase> base;
    QtMessageService messages;
    RealClock clock;
    ModalDialogRunner dialogs;
    // Backups and the journal beside the card file; made by createWindows before the main window
    // so that the first save is backed up, and kept until every window has gone.
    std::unique_ptr<GuiRecords> records;

    // Puts `chosen` behind the database.
    void useBase(std::unique_ptr<CardBase> chosen);
};

// The windows the main window opens: each is made the first time it is needed, not at start-up,
// and kept until exit. The user sees no difference: each is modal, shown only on demand, and keeps
// what it showed from one opening to the next once made. Members go in reverse order, as the
// start-up order had them: the key windows first, the cable dialog last.
class SecondaryWindows {
public:
    SecondaryWindows(GuiServices& services, HardwareRoot& hardware, TForm1& form1);
    SecondaryWindows(const SecondaryWindows&) = delete;
    SecondaryWindows& operator=(const SecondaryWindows&) = delete;
    ~SecondaryWindows();

    [[nodiscard]] TftdiDialog& ftdiDialog();
    [[nodiscard]] TForm2& form2();
    // Its control worker thread starts with it, and the commissioning pane goes on it then.
    [[nodiscard]] TForm4& form4();
    [[nodiscard]] KeyWindows& keys();  // enterKeyDialog, manualKeyDlg and keysForm together
    // «Пусконаладка УОО» for the editor's current card: a window made afresh each time, modal,
    // gone when closed.
    void runCommissioning();
    // The program or the session is ending: an open «Пусконаладка УОО» switches everything on the
    // device off, waits for the device to confirm it, and closes, asking nothing.
    void leaveCommissioning();

    // Made so far, for tests and the start-up benchmark.
    [[nodiscard]] int madeCount() const;

private:
    [[nodiscard]] CommissioningEditor commissioningEditor();

    GuiServices& m_services;
    HardwareRoot& m_hardware;
    TForm1& m_form1;
    std::unique_ptr<TftdiDialog> m_ftdiDialog;
    std::unique_ptr<TForm2> m_form2;
    Commissioning m_commissioning;  // the records and report preview outlive Form4, which uses them
    std::unique_ptr<TForm4> m_form4;
    KeyWindows m_keys;
    CommissioningWindow* m_openCommissioning = nullptr;  // while it runs
};

// The program's windows. Members go in reverse order, so the hardware outlives every window and
// worker that talks through it, and the main window outlives the windows it opens.
struct GuiWindows {
    std::unique_ptr<CaretRest> caretRest;
    std::unique_ptr<HardwareRoot> hardware;
    std::unique_ptr<TForm1> form1;
    std::unique_ptr<SecondaryWindows> secondary;
};

// Creates the hardware the options ask for, then the main window, which loads the database; the
// other windows follow when first needed.
[[nodiscard]] GuiWindows createWindows(GuiServices& services);

// On a shared base, the conflict window for saves that met another's, and the server's state in
// the main window; on any base, «База карточек…».
void connectSharedBase(GuiServices& services, TForm1& form1);

// Shows the main window and tells the user about a database file that could not be read.
void showMainWindow(GuiWindows& windows);

}  // namespace k5t
