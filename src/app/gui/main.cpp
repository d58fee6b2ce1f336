#include "GuiStartup.h"

#include <QApplication>
#include <QMessageBox>

#include <exception>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("k5t"));
    try {
        k5t::GuiServices services;
        services.options = k5t::parseStartupOptions(app);
        k5t::GuiWindows windows = k5t::createWindows(services);
        k5t::showMainWindow(windows);
        return QApplication::exec();
    } catch (const std::exception& error) {
        QMessageBox::critical(nullptr, QStringLiteral("Ошибка"), QString::fromLocal8Bit(error.what()));
        return 1;
    }
}
