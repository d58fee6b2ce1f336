/*
 * Turns the newest recorded check of one card into a PDF, and tells main before any application
 * object exists whether the chosen command needs the GUI toolkit. Data goes from the card and its
 * journal records to facts, from facts to a report, and from the report to the file. Each stage
 * that fails prints its reason and ends with ExitFailure, while wrong arguments throw UsageError.
 */
#include "ReportCommand.h"

#include "CliOutput.h"
#include "commissioning/JournalCheckRecords.h"
#include "commissioning/ReportFacts.h"
#include "records/RecordsPlace.h"

#include <QDateTime>
#include <QTextDocument>

#include <cstring>

namespace k5t::cli {

int reportCommand(CliContext& context)
{
    if (context.arguments.size() != 1)
        throw UsageError{QStringLiteral("Укажите номер строки: report СТРОКА --out ФАЙЛ.pdf.")};
    const QString out = context.parser.value(QStringLiteral("out"));
    if (out.isEmpty())
        throw UsageError{QStringLiteral("Укажите файл отчёта: --out ФАЙЛ.pdf.")};
    const QString rowText = context.arguments.at(0);
    const Card* card = context.cardInRow(rowText);
    if (!card)
        return ExitFailure;
    const int row = rowText.toInt();

    StderrMessageSink messages;
    JournalCheckRecords records(context.recordsPlace(), messages);
    const auto facts = latestCheckFacts(*card, row, records, QDateTime::currentMSecsSinceEpoch());
    if (!facts) {
        // A problem with the records is printed ahead of the general message, so missing checks
        // are not taken for a card that was never checked.
        if (!records.problem().isEmpty())
            printError(records.problem());
        printError(QStringLiteral("Для карточки в строке %1 нет записанных проверок.").arg(row));
        return ExitFailure;
    }
    const auto report = commissioningReport(*facts);
    const QString problem = saveReportPdf(*report, out);
    if (!problem.isEmpty()) {
        printError(QStringLiteral("Не удалось сохранить отчёт в файл %1: %2").arg(out, problem));
        return ExitFailure;
    }
    printLine(QStringLiteral("report %1").arg(out));
    return ExitOk;
}

bool commandNeedsGui(int argc, char* argv[])
{
    // The first word that is not an option, nor an option's value, names the command.
    static const char* const valued[] = {"--db",          "--out",   "--w1-root",
                                         "--port",        "--cable", "--seconds",
                                         "--set-outputs", "--sim",   "--record"};
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        // An option written as one word with its value, `--db=FILE`, matches no entry and skips
        // nothing extra. In `--db FILE report 3` the match steps over FILE, so `report` is the
        // first plain word examined.
        if (argument[0] == '-') {
            for (const char* option : valued) {
                if (std::strcmp(argument, option) == 0)
                    ++i;
            }
            continue;
        }
        return std::strcmp(argument, "report") == 0 || std::strcmp(argument, "commission") == 0;
    }
    return false;
}

}  // namespace k5t::cli
