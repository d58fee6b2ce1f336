#include "GuiStartup.h"

#include "ui/main/TForm1.h"

namespace k5t {

GuiWindows createWindows(GuiServices& services)
{
    GuiWindows windows;
    windows.form1 = std::make_unique<TForm1>(services.database, services.messages, services.clock);
    return windows;
}

void showMainWindow(GuiWindows& windows)
{
    windows.form1->show();
    windows.form1->reportUnreadableDatabase();
}

}  // namespace k5t
