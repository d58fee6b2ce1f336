/*
 * Lists the saved revisions of one card and saves an earlier one again as the newest. Both
 * commands turn the row into a slot and read the card's history through the context's
 * CardHistorySource; a problem reported there ends the command. Listing compares each revision
 * with the one before it, while reverting passes the source the newest revision number it has
 * read.
 */
#include "RevisionCommands.h"

#include "CliOutput.h"
#include "records/CardComparison.h"
#include "records/CardHistorySource.h"

#include <algorithm>

namespace k5t::cli {

namespace {

QString whenText(const QDateTime& savedUtc)
{
    // A dash stands in for an unknown time, so that the tab-separated line keeps its four columns.
    return savedUtc.isValid() ? savedUtc.toUTC().toString(Qt::ISODate) : QStringLiteral("-");
}

QString whoText(const QString& savedBy)
{
    return savedBy.isEmpty() ? QStringLiteral("-") : savedBy;
}

// The parts a revision changed, by their names in show's JSON; "удалена" for a card deleted.
QString changesText(const Card& before, const Card& after)
{
    // Deletion is tested first, since comparing with an emptied card would otherwise list its
    // fields as ordinary changes.
    if (isCardUsed(before) && !isCardUsed(after))
        return QStringLiteral("удалена");
    QStringList names;
    for (const FieldDifference& difference : compareVersions(before, after))
        names << difference.part->name;
    return names.join(QLatin1Char(','));
}

// One line per revision; the last card printed.
Card printRevisions(const std::vector<CardRevision>& revisions)
{
    // The first revision is compared with a blank card, so its line names the fields that differ
    // from blank. With revisions 1, 2 and 3 the pairs are blank-1, 1-2 and 2-3, which is why the
    // list must come oldest first.
    Card before{};
    for (const CardRevision& revision : revisions) {
        printLine(QStringList{QString::number(revision.number), whenText(revision.savedUtc),
                              whoText(revision.savedBy), changesText(before, revision.card)}
                      .join(QLatin1Char('\t')));
        before = revision.card;
    }
    return before;
}

void printReverted(int row, int number, qint64 savedAs)
{
    printLine(QStringLiteral("Строка %1: восстановлена редакция %2, сохранена как редакция %3.")
                  .arg(row)
                  .arg(number)
                  .arg(savedAs));
}

int revisionNumber(const QString& text)
{
    bool isNumber = false;
    // toInt also clears the flag for a number too large for int, so overflow is refused like any
    // other bad text.
    const int number = text.toInt(&isNumber);
    if (!isNumber || number < 1)
        throw UsageError{QStringLiteral("Номер редакции должен быть целым от 1: %1").arg(text)};
    return number;
}

}  // namespace

int revisionsCommand(CliContext& context)
{
    if (context.arguments.size() != 1)
        throw UsageError{QStringLiteral("Укажите номер строки: revisions СТРОКА.")};
    const int slot = slotOfRow(context.rowNumber(context.arguments.at(0)));
    const CardHistory history = context.history().history(slot);
    if (!history.problem.isEmpty()) {
        printError(history.problem);
        return ExitFailure;
    }
    printRevisions(history.revisions);
    return ExitOk;
}

// From the card as the base holds it now: should another installer save it before this save
// does, nothing is written and he is named.
int revertCommand(CliContext& context)
{
    if (context.arguments.size() != 2)
        throw UsageError{QStringLiteral("revert СТРОКА РЕДАКЦИЯ")};
    const int row = context.rowNumber(context.arguments.at(0));
    const int number = revisionNumber(context.arguments.at(1));
    const int slot = slotOfRow(row);
    CardHistorySource& source = context.history();
    const CardHistory history = source.history(slot);
    if (!history.problem.isEmpty()) {
        printError(history.problem);
        return ExitFailure;
    }
    // This check also covers an empty history: none_of is true for an empty list, so back() below
    // is reached only when there is at least one revision.
    if (std::none_of(history.revisions.begin(), history.revisions.end(),
                     [&](const CardRevision& r) { return r.number == number; })) {
        printError(QStringLiteral("У карточки в строке %1 нет редакции %2.").arg(row).arg(number));
        return ExitFailure;
    }
    // With revisions 1 to 3 read above, reverting to 1 passes 1 as the revision wanted and 3 as
    // the newest one known.
    const CardRestore restore = source.restore(slot, number, history.revisions.back().number);
    if (!restore.saved) {
        printError(restore.problem);
        return ExitFailure;
    }
    printReverted(row, number, restore.savedAs);
    return ExitOk;
}

}  // namespace k5t::cli
