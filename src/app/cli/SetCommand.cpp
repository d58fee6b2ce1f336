#include "SetCommand.h"

#include "CliOutput.h"
#include "data/CardCheckOfCard.h"
#include "data/CardChecks.h"
#include "data/CardFieldSetting.h"
#include "data/DayDate.h"
#include "platform/Clock.h"
#include "records/CardRevisions.h"
#include "server/ServerCardSaving.h"
#include "server/ServerConnection.h"

namespace k5t::cli {

namespace {

struct FieldChange {
    QString key;
    QString value;
};

std::vector<FieldChange> fieldChanges(const QStringList& arguments)
{
    std::vector<FieldChange> changes;
    for (const QString& argument : arguments.mid(1)) {
        const qsizetype equals = argument.indexOf(QLatin1Char('='));
        if (equals <= 0)
            throw UsageError{
                QStringLiteral("Изменение поля задаётся как ПОЛЕ=ЗНАЧЕНИЕ: %1").arg(argument)};
        changes.push_back({argument.left(equals), argument.mid(equals + 1)});
    }
    if (changes.empty())
        throw UsageError{QStringLiteral("set СТРОКА ПОЛЕ=ЗНАЧЕНИЕ… [--revision N]")};
    return changes;
}

std::optional<qint64> expectedRevision(const CliContext& context)
{
    const QString option = QStringLiteral("revision");
    if (!context.parser.isSet(option))
        return std::nullopt;
    bool isNumber = false;
    const qint64 revision = context.parser.value(option).toLongLong(&isNumber);
    if (!isNumber || revision < 0)
        throw UsageError{QStringLiteral("Номер редакции должен быть целым от 0: %1")
                             .arg(context.parser.value(option))};
    return revision;
}

// The card with the changes made and checked as the editor checks them before it stores a card;
// nothing after telling why.
std::optional<Card> changedCard(Card card, const std::vector<FieldChange>& changes,
                                const CardDatabase& database, int slot)
{
    for (const FieldChange& change : changes) {
        if (const std::optional<QString> failure = setCardField(card, change.key, change.value)) {
            printError(*failure);
            return std::nullopt;
        }
    }
    if (const std::optional<QString> failure =
            firstFailedCheck(checkInputOf(card), database, slot)) {
        printError(failure->trimmed());
        return std::nullopt;
    }
    card.changedAt = daysFromDateTime(RealClock().now());
    return card;
}

void printSaved(int row, qint64 revision)
{
    printLine(QStringLiteral("Строка %1: карточка сохранена, редакция %2.").arg(row).arg(revision));
}

int setOnServer(CliContext& context, ServerConnection& server, int row,
                const std::vector<FieldChange>& changes)
{
    const int slot = slotOfRow(row);
    const std::optional<ServerCard> current = readServerCard(server, slot);
    if (!current) {
        printError(server.problem());
        return ExitFailure;
    }
    if (!isCardUsed(current->card)) {
        printError(QStringLiteral("В строке %1 нет карточки.").arg(row));
        return ExitFailure;
    }
    const qint64 from = expectedRevision(context).value_or(current->revision);
    if (from != current->revision) {
        printError(conflictText(*current));
        return ExitFailure;
    }
    const std::optional<Card> changed =
        changedCard(current->card, changes, context.database(), slot);
    if (!changed)
        return ExitFailure;
    const ServerSave save = saveServerCard(server, slot, *changed, from);
    switch (save.outcome) {
    case ServerSave::Outcome::Saved: printSaved(row, save.now.revision); return ExitOk;
    case ServerSave::Outcome::Conflict: printError(conflictText(save.now)); return ExitFailure;
    case ServerSave::Outcome::Failed: break;
    }
    printError(server.problem());
    return ExitFailure;
}

// Who made the file's card what it is now, as conflictText names him: the newest revision kept,
// or an unknown program when the card changed after it.
ServerCard fileCardNow(int slot, const Card& card, const std::optional<CardRevision>& newest,
                       int revision)
{
    const bool keptAsIs = newest && newest->number == revision;
    ServerCard now;
    now.slot = slot;
    now.revision = revision;
    now.changedBy =
        keptAsIs && !newest->savedBy.isEmpty() ? newest->savedBy : QStringLiteral("неизвестно кто");
    now.changedAt = keptAsIs ? newest->savedUtc : dateTimeFromDays(card.changedAt);
    now.card = card;
    return now;
}

int setInFile(CliContext& context, int row, const std::vector<FieldChange>& changes)
{
    const int slot = context.usedSlotInRow(context.arguments.at(0));
    if (slot < 0)
        return ExitFailure;
    const std::optional<qint64> expected = expectedRevision(context);
    if (expected && !context.revisionsUsable())
        return ExitFailure;
    CardDatabase& database = context.database();
    if (expected) {
        const std::optional<CardRevision> newest = context.revisions().newest(slot);
        const int revision = currentRevisionNumber(newest, database.card(slot));
        if (revision != *expected) {
            printError(conflictText(fileCardNow(slot, database.card(slot), newest, revision)));
            return ExitFailure;
        }
    }
    const std::optional<Card> changed = changedCard(database.card(slot), changes, database, slot);
    if (!changed)
        return ExitFailure;
    database.store(slot, *changed);
    if (!context.save())
        return ExitFailure;
    if (context.revisionsUsable())
        printSaved(row, currentRevisionNumber(context.revisions().newest(slot), *changed));
    else
        printLine(QStringLiteral("Строка %1: карточка сохранена.").arg(row));
    return ExitOk;
}

}  // namespace

int setCommand(CliContext& context)
{
    if (context.arguments.isEmpty())
        throw UsageError{QStringLiteral("set СТРОКА ПОЛЕ=ЗНАЧЕНИЕ… [--revision N]")};
    const int row = context.rowNumber(context.arguments.at(0));
    const std::vector<FieldChange> changes = fieldChanges(context.arguments);
    if (ServerConnection* server = context.server())
        return setOnServer(context, *server, row, changes);
    return setInFile(context, row, changes);
}

}  // namespace k5t::cli
