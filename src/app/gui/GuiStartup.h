#pragma once

#include "app/common/HardwareRoot.h"
#include "app/common/StartupOptions.h"
#include "app/gui/GuiRecords.h"
#include "data/CardDatabase.h"
#include "platform/Clock.h"
#include "ui/common/DialogRunner.h"
#include "ui/common/MessageService.h"
#include "ui/commissioning/Commissioning.h"
#include "ui/control/TForm4.h"
#include "ui/keys/KeyWindows.h"
#include "ui/main/TForm1.h"
#include "ui/main/TForm2.h"
#include "ui/main/TftdiDialog.h"

#include <memory>

namespace k5t {

// What the windows share for the whole run; it outlives every window.
struct GuiServices {
    StartupOptions options;
    CardDatabase database;
    QtMessageService messages;
    RealClock clock;
    ModalDialogRunner dialogs;
    // Backups and the journal beside the card file; made by createWindows before the main window
    // so that the first save is backed up, and kept until every window has gone.
    std::unique_ptr<GuiRecords> records;
};

// Every window of the program, created once at start-up and kept until exit. Members go in
// reverse order, so the hardware outlives every window and worker that talks through it.
struct GuiWindows {
    std::unique_ptr<HardwareRoot> hardware;
    std::unique_ptr<TForm1> form1;
    std::unique_ptr<TftdiDialog> ftdiDialog;
    std::unique_ptr<TForm2> form2;
    Commissioning commissioning;  // the records and report preview outlive Form4, which uses them
    std::unique_ptr<TForm4> form4;
    KeyWindows keys;  // enterKeyDialog, manualKeyDlg, keysForm
};

// Creates the hardware the options ask for, then the windows in their start-up order; the main
// window has loaded the database.
[[nodiscard]] GuiWindows createWindows(GuiServices& services);

// Shows the main window and tells the user about a database file that could not be read.
void showMainWindow(GuiWindows& windows);

}  // namespace k5t
