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
    const QCommandLineOption menu(
        QStringLiteral("menu"), QStringLiteral("Запуск из меню: база карточек в папке ~/K5T."));
    parser.addOption(port);
    parser.addOption(demo);
    parser.addOption(menu);
    parser.process(app);
    return StartupOptions{parser.value(port), parser.isSet(demo), parser.isSet(menu)};
}

}  // namespace k5t
