/*
 * Starts the window program: reads the options, opens the card base, logs in, builds the windows
 * and runs the event loop. A failure on the way is shown in a message box and ends the program
 * with code 1. Three ways of leaving the program are tied to leaveCommissioning().
 */
#include "CardBaseChoice.h"
#include "GuiStartup.h"
#include "MenuFolder.h"
#include "app/common/CardBases.h"
#include "app/common/QuitOnSignal.h"
#include "app/common/ToolkitTexts.h"

#include <QApplication>
#include <QDir>
#include <QSessionManager>

#include <exception>
#include <utility>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("k5t"));
    k5t::installToolkitTexts(app);
    // Made before the try block so that the catch below can still use it.
    k5t::QtMessageService errorBox;
    try {
        k5t::GuiServices services;
        services.options = k5t::parseStartupOptions(app);
        // Must come before the base is opened: a relative path is resolved against the working
        // directory this changes.
        if (services.options.menu) {
            if (const auto failure = k5t::enterMenuFolder(QDir::homePath())) {
                errorBox.inform(QStringLiteral("Ошибка"), *failure, k5t::MessageIcon::Error);
                return 1;
            }
        }
        k5t::CardBaseOpening opening =
            k5t::openCardBase(k5t::startupBase(services.options), k5t::CardBaseUser::Window);
        if (!opening.base) {
            errorBox.inform(QStringLiteral("Ошибка"), opening.problem, k5t::MessageIcon::Error);
            return 1;
        }
        services.useBase(std::move(opening.base));
        k5t::logInToCardBase(*services.base, services.dialogs);
        k5t::GuiWindows windows = k5t::createWindows(services);
        k5t::showMainWindow(windows);
        // However the program is left, an open check switches the device off first.
        k5t::SecondaryWindows& secondary = *windows.secondary;
        // The handlers keep a reference into `windows`, which is declared earlier and so outlives
        // `leaving`. One exit can call leaveCommissioning() twice, here and again from
        // aboutToQuit.
        const k5t::QuitOnSignal leaving([&secondary](int) {
            secondary.leaveCommissioning();
            QCoreApplication::quit();
        });
        QObject::connect(&app, &QGuiApplication::commitDataRequest, &app,
                         [&secondary](QSessionManager&) { secondary.leaveCommissioning(); });
        QObject::connect(&app, &QCoreApplication::aboutToQuit, &app,
                         [&secondary] { secondary.leaveCommissioning(); });
        return QApplication::exec();
    } catch (const std::exception& error) {
        errorBox.inform(QStringLiteral("Ошибка"), QString::fromLocal8Bit(error.what()),
                        k5t::MessageIcon::Error);
        return 1;
    }
}
