#include "GuiStartup.h"

#include "emulator/ControlDemoCable.h"
#include "emulator/OneWireEmulator.h"

namespace k5t {

namespace {

// In the demo the control window's device has a reader too: the button touches the demo key to it.
std::function<void()> demoKeyToucher(ControlWindowSetup& control)
{
    if (!control.demoCable)
        return {};
    return [device = &control.demoCable->control()] { device->touchKey(demoKeyIdentifier()); };
}

}  // namespace

GuiWindows createWindows(GuiServices& services)
{
    GuiWindows windows;
    // The main window comes first: it loads the database the other windows work on. The other
    // windows follow it here, one line each, in this order: ftdiDialog, Form2, Form4,
    // enterKeyDialog, manualKeyDlg, keysForm.
    windows.jobCable = std::make_unique<JobCable>(services.options, services.clock);
    windows.form1 = std::make_unique<TForm1>(services.database, services.messages, services.clock);
    windows.ftdiDialog = std::make_unique<TftdiDialog>(windows.form1.get());
    windows.form2 = std::make_unique<TForm2>(windows.form1.get());
    windows.control = createControlWindow(services.options.portPath, services.options.demo,
                                          services.clock, windows.form1.get());
    windows.commissioning = attachCommissioning(
        *windows.control.form4, services.database, std::make_unique<CheckRecordsInMemory>(),
        services.dialogs, services.messages, services.clock, demoKeyToucher(windows.control));
    windows.keys = createKeyWindows(services.database, services.messages, services.dialogs,
                                    services.clock, services.options.demo, windows.form1.get());
    windows.form1->setKeysWindowOpener(
        [keysForm = windows.keys.keysForm.get(), &dialogs = services.dialogs] {
            dialogs.run(*keysForm);
        });
    windows.form1->setControlWindowOpener(
        [form4 = windows.control.form4.get(), &dialogs = services.dialogs] { dialogs.run(*form4); });
    windows.form1->setJobWindows(windows.jobCable->driver(), *windows.ftdiDialog, *windows.form2,
                                 services.dialogs);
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
