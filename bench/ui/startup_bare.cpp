// The yardstick: the least a Qt program does to show a window of the main window's size.
#include "FirstFrame.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setFixedSize(974, 580);
    window.show();
    k5t::bench::waitForFirstFrame(window);
    return 0;
}
