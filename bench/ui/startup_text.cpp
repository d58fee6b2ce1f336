// The fairer yardstick: a bare window of the main window's size that shows one line of Cyrillic
// text, so the fonts are found and loaded as in any real window.
#include "FirstFrame.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setFixedSize(974, 580);
    window.setCentralWidget(new QLabel(QStringLiteral("Утилита программирования УОО К5Т")));
    window.show();
    k5t::bench::waitForFirstFrame(window);
    return 0;
}
