// The program's own start-up, ended once its main window has painted its first frame. Run in a
// directory holding the database file.
#include "FirstFrame.h"
#include "app/gui/GuiStartup.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    k5t::GuiServices services;
    k5t::GuiWindows windows = k5t::createWindows(services);
    k5t::showMainWindow(windows);
    k5t::bench::waitForFirstFrame(*windows.form1);
    return 0;
}
