#include "RevisionCommands.h"

#include "CliOutput.h"
#include "data/DayDate.h"
#include "platform/Clock.h"
#include "records/CardComparison.h"
#include "records/CardRevisions.h"
#include "records/ServerCardSaving.h"
#include "records/ServerConnection.h"

namespace k5t::cli {

namespace {

QString whenText(const QDateTime& savedUtc)
{
    return savedUtc.isValid() ? savedUtc.toUTC().toString(Qt::ISODate) : QStringLiteral("-");
}

QString whoText(const QString& savedBy)
{
    return savedBy.isEmpty() ? QStringLiteral("-") : savedBy;
}

// The parts a revision changed, by their names in show's JSON; "удалена" for a card deleted.
QString changesText(const Card& before, const Card& after)
{
    if (isCardUsed(before) && !isCardUsed(after))
        return QStringLiteral("удалена");
    QStringList names;
    for (const FieldDifference& difference : compareVersions(before, after))
        names << difference.part->name;
    return names.join(QLatin1Char(','));
}

// The card a revert saves: the revision's fields, with the programming stamp of the card as it is
// now (it tells what the device holds, which no revert changes) and the moment of this save.
Card revertedCard(const Card& revision, const Card& current, const QDateTime& now)
{
    if (!isCardUsed(revision))
        return Card{};
    Card reverted = revision;
    reverted.programmedAt = current.programmedAt;
    reverted.progId = current.progId;
    reverted.prevProgId = current.prevProgId;
    reverted.changedAt = daysFromDateTime(now);
    return reverted;
}

// One line per revision; the last card printed.
Card printRevisions(const std::vector<CardRevision>& revisions)
{
    Card before{};
    for (const CardRevision& revision : revisions) {
        printLine(QStringList{QString::number(revision.number), whenText(revision.savedUtc),
                              whoText(revision.savedBy), changesText(before, revision.card)}
                      .join(QLatin1Char('\t')));
        before = revision.card;
    }
    return before;
}

int revisionNumber(const QString& text)
{
    bool isNumber = false;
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
    if (ServerConnection* server = context.server()) {
        const std::vector<CardRevision> revisions = serverCardRevisions(*server, slot);
        if (!server->problem().isEmpty()) {
            printError(server->problem());
            return ExitFailure;
        }
        printRevisions(revisions);
        return ExitOk;
    }
    if (!context.revisionsUsable())
        return ExitFailure;
    const std::vector<CardRevision> revisions = context.revisions().list(slot);
    const Card before = printRevisions(revisions);
    const Card& current = context.database().card(slot);
    const int currentNumber = currentRevisionNumber(
        revisions.empty() ? std::nullopt : std::optional(revisions.back()), current);
    if (currentNumber > 0 && (revisions.empty() || currentNumber != revisions.back().number))
        printLine(QStringList{QString::number(currentNumber), QStringLiteral("-"),
                              QStringLiteral("-"), changesText(before, current)}
                      .join(QLatin1Char('\t')));
    return ExitOk;
}

int revertCommand(CliContext& context)
{
    if (context.arguments.size() != 2)
        throw UsageError{QStringLiteral("revert СТРОКА РЕДАКЦИЯ")};
    const int row = context.rowNumber(context.arguments.at(0));
    const int number = revisionNumber(context.arguments.at(1));
    if (!context.revisionsUsable())
        return ExitFailure;
    const int slot = slotOfRow(row);
    const std::optional<CardRevision> revision = context.revisions().find(slot, number);
    if (!revision) {
        printError(QStringLiteral("У карточки в строке %1 нет редакции %2.").arg(row).arg(number));
        return ExitFailure;
    }
    CardDatabase& database = context.database();
    database.store(slot, revertedCard(revision->card, database.card(slot), RealClock().now()));
    if (!context.save())
        return ExitFailure;
    const std::optional<CardRevision> saved = context.revisions().newest(slot);
    printLine(QStringLiteral("Строка %1: восстановлена редакция %2, сохранена как редакция %3.")
                  .arg(row)
                  .arg(number)
                  .arg(currentRevisionNumber(saved, database.card(slot))));
    return ExitOk;
}

}  // namespace k5t::cli
