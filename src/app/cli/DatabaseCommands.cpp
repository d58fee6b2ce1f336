#include "DatabaseCommands.h"

#include "CliOutput.h"
#include "data/CardJson.h"
#include "data/DayDate.h"
#include "data/Text1251.h"
#include "records/CardHistorySource.h"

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
    const int slot = context.usedSlotInRow(context.arguments.at(0));
    if (slot < 0)
        return ExitFailure;
    QJsonObject json = cardToJson(context.database().card(slot));
    // Without its history the revision is not known; the card is shown all the same.
    const CardHistory history = context.history().history(slot);
    if (!history.problem.isEmpty())
        printError(history.problem);
    else if (!history.revisions.empty())
        json[QStringLiteral("revision")] = history.revisions.back().number;
    printJson(json);
    return ExitOk;
}

}  // namespace k5t::cli
