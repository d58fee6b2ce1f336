#include "EmulatorOptions.h"
#include "PtyDeviceServer.h"
#include "app/common/QuitOnSignal.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

// A K5T device in programming mode on a pseudo-terminal: the program under test opens the printed
// port as its cable. Runs until interrupted.
int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("k5t-emulator"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("УОО К5Т в режиме программирования на псевдотерминале. Первая строка "
                       "вывода: port: ПУТЬ. Работает до прерывания (Ctrl+C)."));
    parser.addHelpOption();
    k5t::addEmulatorOptions(parser);
    parser.process(app);

    QString error;
    const auto options = k5t::readEmulatorOptions(parser, error);
    if (!options) {
        std::fprintf(stderr, "%s\n", error.toUtf8().constData());
        return 2;
    }
    k5t::QuitOnSignal quitOnSignal;
    k5t::PtyDeviceServer server(*options);
    error = server.start();
    if (!error.isEmpty()) {
        std::fprintf(stderr, "%s\n", error.toUtf8().constData());
        return 1;
    }
    std::printf("port: %s\n", server.portPath().toUtf8().constData());
    std::fflush(stdout);
    const int status = app.exec();
    // What the device was left with, for whoever checks that nothing stayed switched on.
    std::printf("выходы при остановке: %02X\n", unsigned{server.outputs()});
    std::fflush(stdout);
    return status;
}
