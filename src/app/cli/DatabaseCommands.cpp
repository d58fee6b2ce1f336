#include "DatabaseCommands.h"

#include "CliOutput.h"
#include "data/CardJson.h"
#include "data/DayDate.h"
#include "data/Text1251.h"
#include "records/CardRevisions.h"
#include "server/ServerCardSaving.h"
#include "server/ServerConnection.h"

#include <QJsonDocument>

namespace k5t::cli {

namespace {

QString listLine(int row, const Card& card)
{
    const QString programmed =
        card.programmedAt > kUsedCardThreshold ? dayDateText(card.programmedAt) : QString();
    return QStringList{QString::number(row),        QString::number(card.deviceCode),
                       fieldText(card.cardNumber),  fieldText(card.objectName),
                       dayDateText(card.changedAt), programmed}
        .join(QLatin1Char('\t'));
}

void requireArgumentCount(const CliContext& context, qsizetype count, const char* what)
{
    if (context.arguments.size() != count)
        throw UsageError{QString::fromUtf8(what)};
}

void printJson(const QJsonObject& json)
{
    printLine(QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Indented)).trimmed());
}

// The card and its revision read together, as the server holds them now.
int showServerCard(ServerConnection& server, int row)
{
    const std::optional<ServerCard> read = readServerCard(server, slotOfRow(row));
    if (!read) {
        printError(server.problem());
        return ExitFailure;
    }
    if (!isCardUsed(read->card)) {
        printError(QStringLiteral("В строке %1 нет карточки.").arg(row));
        return ExitFailure;
    }
    QJsonObject json = cardToJson(read->card);
    json[QStringLiteral("revision")] = read->revision;
    printJson(json);
    return ExitOk;
}

}  // namespace

int listCommand(CliContext& context)
{
    requireArgumentCount(context, 0, "list не принимает аргументов.");
    const CardDatabase& database = context.database();
    for (int slot = 0; slot < kSlotCount; ++slot) {
        if (database.holdsCard(slot))
            printLine(listLine(rowOfSlot(slot), database.card(slot)));
    }
    // The list of a file that could not be read is not the whole base; a script must not take
    // it for one.
    return database.unreadableFile() ? ExitFailure : ExitOk;
}

int showCommand(CliContext& context)
{
    requireArgumentCount(context, 1, "Укажите номер строки: show СТРОКА.");
    if (ServerConnection* server = context.server())
        return showServerCard(*server, context.rowNumber(context.arguments.at(0)));
    const int slot = context.usedSlotInRow(context.arguments.at(0));
    if (slot < 0)
        return ExitFailure;
    const Card& card = context.database().card(slot);
    QJsonObject json = cardToJson(card);
    // Without a records file the revision is not known; the card is shown all the same.
    if (context.revisionsUsable())
        json[QStringLiteral("revision")] =
            currentRevisionNumber(context.revisions().newest(slot), card);
    printJson(json);
    return ExitOk;
}

}  // namespace k5t::cli
