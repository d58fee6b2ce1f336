#include "SetCommand.h"

#include "CliOutput.h"
#include "data/CardCheckOfCard.h"
#include "data/CardChecks.h"
#include "data/CardFieldSetting.h"
#include "data/DayDate.h"
#include "platform/Clock.h"
#include "records/CardConflict.h"
#include "records/CardRevisions.h"
#include "server/ServerCardSaving.h"
#include "server/ServerConnection.h"

#include <algorithm>
#include <memory>

namespace k5t::cli {

namespace {

// Another client's save between reading the card and saving it makes the merge run again; a card
// that busy is left alone after a few.
constexpr int kSaveAttempts = 5;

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

// The card the script's changes make of `card`; nothing after telling why.
std::optional<Card> withChanges(Card card, const std::vector<FieldChange>& changes)
{
    for (const FieldChange& change : changes) {
        if (const std::optional<QString> failure = setCardField(card, change.key, change.value)) {
            printError(*failure);
            return std::nullopt;
        }
    }
    return card;
}

// The script's changes made on `base` and joined with what others saved since (`since`, the
// last being the card now): a field both changed is refused, naming who changed it and when.
std::optional<Card> joinedCard(int slot, const CardRevision& base,
                               const std::vector<CardRevision>& since,
                               const std::vector<FieldChange>& changes)
{
    const std::optional<Card> mine = withChanges(base.card, changes);
    if (!mine)
        return std::nullopt;
    const CardConflict conflict = describeConflict(slot, base, *mine, since);
    if (!conflict.merge.conflicts.empty()) {
        printError(refusedFieldsText(conflict));
        return std::nullopt;
    }
    return conflict.merge.merged;
}

// The card checked as the editor checks a card before it stores it, against the cards in
// `others`, and dated; nothing after telling why.
std::optional<Card> checkedCard(Card card, const CardDatabase& others, int slot)
{
    if (const std::optional<QString> failure = firstFailedCheck(checkInputOf(card), others, slot)) {
        printError(failure->trimmed());
        return std::nullopt;
    }
    card.changedAt = daysFromDateTime(RealClock().now());
    return card;
}

// What the checks need of the other cards of a server base: those holding the code the card is
// to have, looked up only when the code changes (a code a card already had stays its own).
// Nothing when the server could not be asked.
std::unique_ptr<CardDatabase> cardsSharingCode(ServerConnection& server, const Card& card,
                                               const ServerCard& current)
{
    auto others = std::make_unique<CardDatabase>(QString());
    if (card.deviceCode == current.card.deviceCode)
        return others;
    const std::optional<std::vector<ServerCard>> found =
        serverCardsWithDeviceCode(server, card.deviceCode);
    if (!found)
        return nullptr;
    for (const ServerCard& other : *found)
        others->store(other.slot, other.card);
    return others;
}

void printSaved(int row, qint64 revision)
{
    printLine(QStringLiteral("Строка %1: карточка сохранена, редакция %2.").arg(row).arg(revision));
}

void printNoRevision(int row, qint64 revision)
{
    printError(QStringLiteral("У карточки в строке %1 нет редакции %2.").arg(row).arg(revision));
}

CardRevision revisionOf(const ServerCard& card)
{
    return {static_cast<int>(card.revision), card.changedAt.toUTC(), card.changedBy, card.card};
}

// Splits a slot's revisions, oldest first, into revision `from` and those after it, the card
// as the base holds it now (`current`) last; false when revision `from` is not among them.
bool splitAt(std::vector<CardRevision> revisions, qint64 from, const CardRevision& current,
             CardRevision& base, std::vector<CardRevision>& since)
{
    if (revisions.empty() || revisions.back().number != current.number)
        revisions.push_back(current);
    const auto found = std::find_if(revisions.begin(), revisions.end(),
                                    [&](const CardRevision& r) { return r.number == from; });
    if (found == revisions.end())
        return false;
    base = *found;
    since.assign(found + 1, revisions.end());
    return true;
}

// Only the card concerned is read, with the revisions since the script's one when others saved
// meanwhile: the UPDATE itself finds whether the card moved on once more before it.
int setOnServer(CliContext& context, ServerConnection& server, int row,
                const std::vector<FieldChange>& changes)
{
    const int slot = slotOfRow(row);
    const std::optional<qint64> expected = expectedRevision(context);
    std::optional<ServerCard> busy;  // another save came first at each attempt
    for (int attempt = 0; attempt < kSaveAttempts; ++attempt) {
        busy.reset();
        const std::optional<ServerCard> current = readServerCard(server, slot);
        if (!current)
            break;
        if (!isCardUsed(current->card)) {
            printError(QStringLiteral("В строке %1 нет карточки.").arg(row));
            return ExitFailure;
        }
        const CardRevision now = revisionOf(*current);
        CardRevision base = now;
        std::vector<CardRevision> since;
        if (expected && *expected != current->revision) {
            std::vector<CardRevision> kept = serverCardRevisions(server, slot);
            if (kept.empty() && !server.problem().isEmpty())
                break;
            if (!splitAt(std::move(kept), *expected, now, base, since)) {
                printNoRevision(row, *expected);
                return ExitFailure;
            }
        }
        const std::optional<Card> joined = joinedCard(slot, base, since, changes);
        if (!joined)
            return ExitFailure;
        const std::unique_ptr<CardDatabase> others = cardsSharingCode(server, *joined, *current);
        if (!others)
            break;
        const std::optional<Card> card = checkedCard(*joined, *others, slot);
        if (!card)
            return ExitFailure;
        const ServerSave save = saveServerCard(server, slot, *card, current->revision);
        if (save.outcome == ServerSave::Outcome::Saved) {
            printSaved(row, save.now.revision);
            return ExitOk;
        }
        if (save.outcome == ServerSave::Outcome::Failed)
            break;
        busy = save.now;
    }
    printError(busy ? conflictText(*busy) : server.problem());
    return ExitFailure;
}

// A file base's revisions are kept beside it; a card saved by a program that keeps none is one
// revision on, by an unknown hand.
int setInFile(CliContext& context, int row, const std::vector<FieldChange>& changes)
{
    const int slot = context.usedSlotInRow(context.arguments.at(0));
    if (slot < 0)
        return ExitFailure;
    const std::optional<qint64> expected = expectedRevision(context);
    if (expected && !context.revisionsUsable())
        return ExitFailure;
    CardDatabase& database = context.database();
    CardRevision base{0, {}, {}, database.card(slot)};
    std::vector<CardRevision> since;
    if (expected) {
        std::vector<CardRevision> kept = context.revisions().list(slot);
        const CardRevision current{
            currentRevisionNumber(kept.empty() ? std::nullopt : std::optional(kept.back()),
                                  database.card(slot)),
            {},
            {},
            database.card(slot)};
        if (!splitAt(std::move(kept), *expected, current, base, since)) {
            printNoRevision(row, *expected);
            return ExitFailure;
        }
    }
    const std::optional<Card> joined = joinedCard(slot, base, since, changes);
    if (!joined)
        return ExitFailure;
    const std::optional<Card> card = checkedCard(*joined, database, slot);
    if (!card)
        return ExitFailure;
    database.store(slot, *card);
    if (!context.save())
        return ExitFailure;
    if (context.revisionsUsable())
        printSaved(row, currentRevisionNumber(context.revisions().newest(slot), *card));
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
