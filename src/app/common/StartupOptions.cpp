#include "StartupOptions.h"

#include <QCommandLineParser>
#include <QCoreApplication>

namespace k5t {

StartupOptions parseStartupOptions(const QCoreApplication& app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Утилита программирования УОО K5T"));
    parser.addHelpOption();
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("Последовательный порт вместо кабеля FTDI."),
                                  QStringLiteral("PATH"));
    const QCommandLineOption demo(QStringLiteral("demo"),
                                  QStringLiteral("Эмулятор УОО и считывателя вместо устройств."));
    parser.addOption(port);
    parser.addOption(demo);
    parser.process(app);
    return StartupOptions{parser.value(port), parser.isSet(demo)};
}

}  // namespace k5t
