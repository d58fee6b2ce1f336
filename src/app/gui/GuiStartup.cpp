#include "GuiStartup.h"

#include "records/RecordsFiles.h"
#include "ui/commissioning/JournalCheckRecords.h"

namespace k5t {

GuiWindows createWindows(GuiServices& services)
{
    GuiWindows windows;
    services.records =
        std::make_unique<GuiRecords>(services.database, services.clock, services.messages);
    windows.hardware = std::make_unique<HardwareRoot>(services.options, services.clock);
    HardwareRoot& hardware = *windows.hardware;
    // The main window comes first: it loads the database the other windows work on. The other
    // windows follow it here, one line each, in this order: ftdiDialog, Form2, Form4,
    // enterKeyDialog, manualKeyDlg, keysForm.
    windows.form1 = std::make_unique<TForm1>(services.database, services.messages, services.clock);
    windows.ftdiDialog = std::make_unique<TftdiDialog>(windows.form1.get());
    windows.form2 = std::make_unique<TForm2>(windows.form1.get());
    windows.form4 =
        std::make_unique<TForm4>(hardware.controlCable(), services.clock, windows.form1.get());
    windows.commissioning = attachCommissioning(
        *windows.form4, services.database,
        std::make_unique<JournalCheckRecords>(
            journalFileName(services.database.databaseFileName), services.messages),
        services.dialogs, services.messages, services.clock, hardware.demoDeviceKeyToucher());
    windows.keys = createKeyWindows(services.database, services.messages, services.dialogs,
                                    services.clock, hardware.keyReader(),
                                    hardware.demoKeyToucher(), windows.form1.get());
    windows.form1->setKeysWindowOpener(
        [keysForm = windows.keys.keysForm.get(), &dialogs = services.dialogs] {
            dialogs.run(*keysForm);
        });
    windows.form1->setControlWindowOpener(
        [form4 = windows.form4.get(), &dialogs = services.dialogs] { dialogs.run(*form4); });
    windows.form1->setJobWindows(hardware.jobCable(), *windows.ftdiDialog, *windows.form2,
                                 services.dialogs);
    windows.form1->setRecords(services.records->windowRecords());
    if (services.options.demo)
        windows.form1->setWindowTitle(windows.form1->windowTitle() + QStringLiteral(" - Демо"));
    return windows;
}

void showMainWindow(GuiWindows& windows)
{
    windows.form1->show();
    windows.form1->reportUnreadableDatabase();
}

}  // namespace k5t
