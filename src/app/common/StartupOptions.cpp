/*
 * Declares the options of the command line, lets Qt's parser process them and packs the values
 * into StartupOptions. The 1-Wire choice gets a second check after the parser, since the parser
 * only sees it as text. The arguments are also kept as typed, less the database, so the program
 * can be started again on another one.
 */
#include "StartupOptions.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

namespace k5t {

namespace {

// Works on the raw list, where the value may be a separate argument or joined by "=". From "k5t
// --db a.json --demo" the program name goes first, then "--db" at index 0 steps over "a.json", and
// only "--demo" is kept; "--db=a.json" is dropped alone.
QStringList argumentsWithoutDatabase(QStringList arguments)
{
    arguments.removeFirst();  // the program
    QStringList kept;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("--db") || argument == QLatin1String("-db"))
            ++i;  // and its value
        else if (!argument.startsWith(QLatin1String("--db=")))
            kept << argument;
    }
    return kept;
}

}  // namespace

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
    const QCommandLineOption w1(QStringLiteral("w1"), oneWireOptionDescription(),
                                QStringLiteral("СЧИТЫВАТЕЛЬ"));
    const QCommandLineOption menu(QStringLiteral("menu"),
                                  QStringLiteral("Запуск из меню: база карточек в папке ~/K5T."));
    const QCommandLineOption database(
        QStringLiteral("db"),
        QStringLiteral("База карточек: файл или сервер postgresql://сервер[:порт]/база. "
                       "Пароль в адресе не указывается: он берётся из ~/.pgpass или "
                       "спрашивается при входе."),
        QStringLiteral("FILE|URL"));
    parser.addOption(port);
    parser.addOption(database);
    parser.addOption(demo);
    parser.addOption(w1);
    parser.addOption(menu);
    parser.process(app);
    // Without --w1 this passes an empty string, as the option declares no default.
    const std::optional<OneWireBackendChoice> oneWire = parseOneWireBackendChoice(parser.value(w1));
    if (!oneWire) {
        // As the parser itself ends the program for an option it does not know.
        std::fputs(qPrintable(oneWireSpecError(parser.value(w1)) + QLatin1Char('\n')), stderr);
        std::exit(EXIT_FAILURE);
    }
    // Filled by position, so the order must follow the fields of StartupOptions; the two flags, or
    // the two strings, would change places without a compiler error.
    return StartupOptions{
        parser.value(port), parser.isSet(demo),     *oneWire,
        parser.isSet(menu), parser.value(database), argumentsWithoutDatabase(app.arguments())};
}

}  // namespace k5t
