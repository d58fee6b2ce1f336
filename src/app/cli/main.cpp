/*
 * Entry point of the command-line program: it creates the application object, parses the options,
 * looks the command up by name and runs it with a CliContext. The object has to come first,
 * because the parser takes its words from QCoreApplication::arguments(). A command's return value
 * becomes the exit code, and the two exception types that commands throw are turned into exit
 * codes here. A new command needs an entry in the table, in the summary and in the list of names
 * given to the parser; one that draws must also be known to commandNeedsGui.
 */
#include "CliCommand.h"
#include "CliOutput.h"
#include "CommissionCommand.h"
#include "ControlCommand.h"
#include "DatabaseCommands.h"
#include "DeviceCommands.h"
#include "ImageCommands.h"
#include "KeyCommands.h"
#include "RecordsCommands.h"
#include "ReportCommand.h"
#include "RevisionCommands.h"
#include "ServerCommands.h"
#include "SetCommand.h"
#include "app/common/ToolkitTexts.h"
#include "platform/OneWireBackendChoice.h"

#include <QApplication>
#include <QCoreApplication>

#include <functional>
#include <map>
#include <memory>

namespace {

using namespace k5t::cli;

using Command = std::function<int(CliContext&)>;

// Maps the word typed by the user to its handler. The table is built on the first call and kept
// for the whole run, so the iterator main takes from it stays valid while the command runs. Names
// must match exactly, including case and the hyphen in `read-key`.
const std::map<QString, Command>& commands()
{
    static const std::map<QString, Command> table{
        {QStringLiteral("list"), listCommand},
        {QStringLiteral("show"), showCommand},
        {QStringLiteral("image"), imageCommand},
        {QStringLiteral("decode"), decodeCommand},
        {QStringLiteral("cables"), cablesCommand},
        {QStringLiteral("program"), programCommand},
        {QStringLiteral("read"), readCommand},
        {QStringLiteral("keys"), keysCommand},
        {QStringLiteral("read-key"), readKeyCommand},
        {QStringLiteral("control"), controlCommand},
        {QStringLiteral("backups"), backupsCommand},
        {QStringLiteral("restore"), restoreCommand},
        {QStringLiteral("history"), historyCommand},
        {QStringLiteral("diff"), diffCommand},
        {QStringLiteral("report"), reportCommand},
        {QStringLiteral("revisions"), revisionsCommand},
        {QStringLiteral("revert"), revertCommand},
        {QStringLiteral("set"), setCommand},
        {QStringLiteral("db"), dbCommand},
        {QStringLiteral("commission"), commissionCommand},
    };
    return table;
}

// This text becomes part of the parser's description, so it appears in the help and after every
// usage error. It is aligned by hand with spaces: continuation lines start in the same column as
// the descriptions, and a synopsis too long for its column puts the description on the next line.
QString commandSummary()
{
    return QStringLiteral(
        "Команды:\n"
        "  list                       карточки базы, по строке на карточку\n"
        "  show СТРОКА                карточка в виде JSON, с номером её редакции\n"
        "  revisions СТРОКА           сохранённые редакции карточки: номер, время (UTC), кто,\n"
        "                             изменённые поля\n"
        "  revert СТРОКА РЕДАКЦИЯ     сохранение прежней редакции карточки как новой\n"
        "  set СТРОКА ПОЛЕ=ЗНАЧЕНИЕ… [--revision N]\n"
        "                             изменение полей карточки (имена полей как в show) с\n"
        "                             проверками редактора; с --revision N изменения сделаны\n"
        "                             от редакции N: поле, которое с тех пор изменил другой,\n"
        "                             не сохраняется\n"
        "  image СТРОКА --out ФАЙЛ    образ конфигурации карточки для УОО\n"
        "  decode ФАЙЛ [--out ЗАПИСЬ] проверка и разбор образа, считанного из УОО\n"
        "  keys СТРОКА                ключи раздела 1 карточки\n"
        "  read-key [--w1 СЧИТЫВАТЕЛЬ] [--timeout СЕКУНДЫ]\n"
        "                             код ключа со считывателя 1-Wire\n"
        "  cables                     подключённые кабели FTDI\n"
        "  program СТРОКА [--port ПОРТ | --cable СЕРИЙНЫЙ_НОМЕР]\n"
        "                             запись карточки в УОО\n"
        "  read [--port ПОРТ | --cable СЕРИЙНЫЙ_НОМЕР] [--out ЗАПИСЬ] [--json]\n"
        "                             считывание конфигурации и версии УОО\n"
        "  control [--port ПОРТ] [--seconds N] [--set-outputs HEX] [--sim 1|2]\n"
        "          [--record СТРОКА [--resume]]\n"
        "                             контроль аппаратуры работающего УОО\n"
        "  report СТРОКА --out ФАЙЛ.pdf\n"
        "                             отчёт о последней записанной проверке УОО карточки\n"
        "  backups                    резервные копии базы, новые первыми\n"
        "  restore ИМЯ                восстановление базы из резервной копии\n"
        "  history [СТРОКА] [--json]  журнал программирования и считывания\n"
        "  diff СТРОКА (--image ФАЙЛ | --last-written) [--json]\n"
        "                             отличия карточки от образа или от последней записи в УОО\n"
        "  commission СТРОКА [--port ПОРТ | --cable СЕРИЙНЫЙ_НОМЕР] [--out ОТЧЁТ.pdf]\n"
        "             [--seconds N] [--yes]\n"
        "                             пусконаладка УОО по карточке: считывание, запись с\n"
        "                             проверкой, проверка на объекте, выключение выходов\n"
        "  db init URL                создание или обновление базы карточек на сервере\n"
        "                             PostgreSQL (URL: postgresql://сервер[:порт]/база)\n"
        "  db import ФАЙЛ URL         перенос файла базы карточек в новую базу на сервере\n"
        "  db export URL ФАЙЛ         выгрузка базы с сервера в файл базы карточек");
}

// Options are registered once for all commands, so the parser accepts a known option with
// whichever command is given; it is for each command to read the ones it uses. An option missing
// here makes parsing fail before the command is looked up.
void setUpParser(QCommandLineParser& parser)
{
    parser.setApplicationDescription(
        QStringLiteral("База карточек и работа с УОО К5Т из командной строки.\n\n")
        + commandSummary());
    parser.addHelpOption();
    parser.addOption({QStringLiteral("db"),
                      QStringLiteral("Файл базы карточек (по умолчанию ProgInfo_20.K5T в текущем "
                                     "каталоге) или адрес базы на сервере PostgreSQL."),
                      QStringLiteral("ФАЙЛ")});
    parser.addOption({QStringLiteral("out"), QStringLiteral("Файл для записи результата."),
                      QStringLiteral("ФАЙЛ")});
    parser.addOption(
        {QStringLiteral("w1"), k5t::oneWireOptionDescription(), QStringLiteral("СЧИТЫВАТЕЛЬ")});
    parser.addOption({QStringLiteral("timeout"),
                      QStringLiteral("Сколько секунд ждать ключ (по умолчанию без ограничения)."),
                      QStringLiteral("СЕКУНДЫ")});
    parser.addOption({QStringLiteral("port"),
                      QStringLiteral("Последовательный порт вместо поиска кабелей FTDI."),
                      QStringLiteral("ПОРТ")});
    parser.addOption({QStringLiteral("cable"), QStringLiteral("Серийный номер кабеля FTDI."),
                      QStringLiteral("СЕРИЙНЫЙ_НОМЕР")});
    // With no value name the option is a plain flag, tested with isSet. Those with a third
    // element, such as `out`, consume a value.
    parser.addOption({QStringLiteral("json"), QStringLiteral("Вывод в виде JSON.")});
    parser.addOption({QStringLiteral("image"),
                      QStringLiteral("Образ или запись УОО для сравнения с карточкой."),
                      QStringLiteral("ФАЙЛ")});
    parser.addOption({QStringLiteral("last-written"),
                      QStringLiteral("Сравнить с образом, последним успешно записанным в УОО.")});
    parser.addOption({QStringLiteral("revision"),
                      QStringLiteral("Редакция карточки, от которой сделаны изменения (set)."),
                      QStringLiteral("N")});
    parser.addOption(
        {QStringLiteral("yes"), QStringLiteral("Не спрашивать подтверждений (commission).")});
    addControlOptions(parser);
    // This only feeds the help text. The parser does not compare the typed word with these names;
    // the lookup in commands() does that.
    parser.addPositionalArgument(
        QStringLiteral("команда"),
        QStringLiteral("list, show, image, decode, keys, read-key, cables, "
                       "program, read, control, report, backups, "
                       "restore, history, diff, revisions, revert, set, db, commission"));
}

// The message comes before the help, so the reason stands ahead of the long text. The result is
// ExitUsage, which lets a script tell a badly written call from a command that ran and failed.
int usageFailure(const QCommandLineParser& parser, const QString& message)
{
    printError(message);
    printError(parser.helpText());
    return ExitUsage;
}

}  // namespace

int main(int argc, char* argv[])
{
    // The report draws its chart with the GUI toolkit, offscreen; every other command stays a
    // console program that needs no display.
    std::unique_ptr<QCoreApplication> app;
    // This works on the raw argv, since the kind of application object must be settled before Qt
    // can parse anything.
    if (commandNeedsGui(argc, argv)) {
        // A platform already chosen in the environment is respected. The variable must be set
        // before QApplication is constructed, because the constructor loads the platform plugin.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication::setApplicationName(QStringLiteral("k5t-cli"));
    k5t::installToolkitTexts(*app);

    QCommandLineParser parser;
    setUpParser(parser);
    // parse() only reports an error, where process() would print it and end the program itself.
    // That keeps the exit code in this function's hands, but it also means that the help option
    // has to be handled below.
    if (!parser.parse(QCoreApplication::arguments()))
        return usageFailure(parser, parser.errorText());
    // Help is tested before the command name is required, so `--help` works alone as well as
    // beside a command.
    if (parser.isSet(QStringLiteral("help"))) {
        printLine(parser.helpText());
        return ExitOk;
    }

    QStringList arguments = parser.positionalArguments();
    if (arguments.isEmpty())
        return usageFailure(parser, QStringLiteral("Не указана команда."));
    // Taking the name off leaves the command just its own arguments: `report 5 --out a.pdf` gives
    // the name `report` and the list `5`, while the file name stays with the parser. Commands
    // therefore count from their first argument, not from their name.
    const QString name = arguments.takeFirst();
    const auto command = commands().find(name);
    if (command == commands().end())
        return usageFailure(parser, QStringLiteral("Неизвестная команда: %1").arg(name));

    CliContext context(parser, arguments);
    // Handlers throw UsageError for a call written wrongly, which brings up the help and
    // ExitUsage. CommandFailure prints its message alone, as the help would not explain a failure
    // in the work itself. Other exception types are not caught here.
    try {
        return command->second(context);
    } catch (const UsageError& error) {
        return usageFailure(parser, error.message);
    } catch (const CommandFailure& failure) {
        printError(failure.message);
        return ExitFailure;
    }
}
