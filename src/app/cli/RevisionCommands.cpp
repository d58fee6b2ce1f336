#include "RevisionCommands.h"

#include "CliOutput.h"
#include "platform/Clock.h"
#include "records/CardComparison.h"
#include "records/CardRevert.h"
#include "records/CardRevisions.h"
#include "server/ServerCardSaving.h"
#include "server/ServerConnection.h"

#include <algorithm>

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

void printReverted(int row, int number, qint64 savedAs)
{
    printLine(QStringLiteral("Строка %1: восстановлена редакция %2, сохранена как редакция %3.")
                  .arg(row)
                  .arg(number)
                  .arg(savedAs));
}

// From the card as the server holds it now: should another installer save it before this save
// does, nothing is written and he is named.
int revertOnServer(ServerConnection& server, int row, int number)
{
    const int slot = slotOfRow(row);
    const std::optional<ServerCard> current = readServerCard(server, slot);
    const std::vector<CardRevision> revisions =
        current ? serverCardRevisions(server, slot) : std::vector<CardRevision>{};
    if (!server.problem().isEmpty()) {
        printError(server.problem());
        return ExitFailure;
    }
    const auto revision = std::find_if(revisions.begin(), revisions.end(),
                                       [&](const CardRevision& r) { return r.number == number; });
    if (revision == revisions.end()) {
        printError(QStringLiteral("У карточки в строке %1 нет редакции %2.").arg(row).arg(number));
        return ExitFailure;
    }
    const Card reverted = revertedCard(revision->card, current->card, RealClock().now());
    const ServerSave save = saveServerCard(server, slot, reverted, current->revision);
    switch (save.outcome) {
    case ServerSave::Outcome::Saved: printReverted(row, number, save.now.revision); return ExitOk;
    case ServerSave::Outcome::Conflict: printError(conflictText(save.now)); return ExitFailure;
    case ServerSave::Outcome::Failed: break;
    }
    printError(server.problem());
    return ExitFailure;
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
    if (ServerConnection* server = context.server())
        return revertOnServer(*server, row, number);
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
    printReverted(row, number,
                  currentRevisionNumber(context.revisions().newest(slot), database.card(slot)));
    return ExitOk;
}

}  // namespace k5t::cli
