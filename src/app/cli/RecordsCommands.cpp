#include "RecordsCommands.h"

#include "CliOutput.h"
#include "HistoryJson.h"
#include "data/CardDatabaseFile.h"
#include "link/JobTexts.h"
#include "records/BackupRestore.h"
#include "records/CardComparison.h"
#include "records/DatabaseBackups.h"
#include "records/ProgrammingJournal.h"
#include "records/RecordsDatabase.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <vector>

namespace k5t::cli {

namespace {

// No image or record is longer than this; a bigger file is bad data and is not read whole.
constexpr qint64 kLargestPlausibleFile = 4096;

QString usedCardsOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("-");
    std::vector<Card> cards(kSlotCount);
    Card newCardTemplate{};
    const ReadOutcome read = readCardDatabase(file, file.size(), cards, newCardTemplate);
    if (read.status != LoadStatus::Loaded)
        return QStringLiteral("-");
    return QString::number(std::count_if(cards.begin(), cards.end(), isCardUsed));
}

// A value inside a tab-separated line: tabs and line breaks would split it.
QString column(QString text)
{
    for (QChar& c : text)
        if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            c = QLatin1Char(' ');
    return text;
}

// A server's journal names who did the work, in a last column; a file's names nobody.
QString historyLine(const JournalEntry& entry)
{
    QStringList columns{entry.timeUtc.toString(Qt::ISODate),
                        operationKeyword(entry.operation),
                        entry.row > 0 ? QString::number(entry.row) : QString(),
                        column(entry.cardNumber),
                        outcomeKeyword(entry.outcome),
                        entry.imageId};
    if (!entry.doneBy.isEmpty())
        columns << entry.doneBy;
    return columns.join(QLatin1Char('\t'));
}

std::optional<QByteArray> readDeviceFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        printError(QStringLiteral("Не удалось открыть файл %1: %2").arg(path, file.errorString()));
        return std::nullopt;
    }
    if (file.size() > kLargestPlausibleFile)
        return QByteArray(1, '\0');  // certainly not an image; refused as bad data below
    return file.readAll();
}

// The device side of a diff: the file given, or the image last written for the card's code.
std::optional<DeviceRecord> deviceSideOfDiff(CliContext& context, const Card& card)
{
    const bool fromFile = context.parser.isSet(QStringLiteral("image"));
    const bool lastWritten = context.parser.isSet(QStringLiteral("last-written"));
    if (fromFile == lastWritten)
        throw UsageError{QStringLiteral("diff СТРОКА (--image ФАЙЛ | --last-written)")};
    QByteArray bytes;
    if (fromFile) {
        const auto read = readDeviceFile(context.parser.value(QStringLiteral("image")));
        if (!read)
            return std::nullopt;
        bytes = *read;
    } else {
        ProgrammingJournal* journal = context.journal();
        const auto last = journal ? journal->lastSuccessfulWrite(card.deviceCode) : std::nullopt;
        if (!last) {
            if (journal)
                printError(QStringLiteral("В журнале нет успешной записи в УОО с кодом %1.")
                               .arg(card.deviceCode));
            return std::nullopt;
        }
        bytes = last->image;
    }
    auto device = deviceRecordOf(bytes);
    if (!device)
        printError(JobText::BadData);
    return device;
}

// The editor's captions, for the installer who reads them against the window.
void printDifferences(const std::vector<FieldDifference>& differences)
{
    for (const FieldDifference& difference : differences)
        printLine(QStringList{difference.part->label, column(difference.cardText),
                              column(difference.deviceText)}
                      .join(QLatin1Char('\t')));
    printLine(QStringLiteral("differences %1").arg(differences.size()));
}

// Field keys, which a script can rely on whatever the captions become.
QJsonObject differencesToJson(const std::vector<FieldDifference>& differences)
{
    QJsonArray array;
    for (const FieldDifference& difference : differences)
        array.append(QJsonObject{{QStringLiteral("field"), difference.part->name},
                                 {QStringLiteral("caption"), difference.part->label},
                                 {QStringLiteral("card"), difference.cardText},
                                 {QStringLiteral("device"), difference.deviceText}});
    return QJsonObject{{QStringLiteral("differences"), array}};
}

}  // namespace

int backupsCommand(CliContext& context)
{
    if (!context.arguments.isEmpty())
        throw UsageError{QStringLiteral("backups не принимает аргументов.")};
    const DatabaseBackups& backups = context.backups();
    for (const BackupFile& backup : backups.list())
        printLine(QStringList{backup.name, backup.timeUtc.toString(Qt::ISODate),
                              usedCardsOf(backups.pathOf(backup))}
                      .join(QLatin1Char('\t')));
    return ExitOk;
}

int restoreCommand(CliContext& context)
{
    if (context.arguments.size() != 1)
        throw UsageError{
            QStringLiteral("Укажите резервную копию: restore ИМЯ (из списка backups).")};
    const QString name = context.arguments.at(0);
    const RestoreOutcome outcome = restoreBackup(context.backups(), name);
    if (!outcome.restored) {
        printError(outcome.problem);
        return ExitFailure;
    }
    printLine(QStringLiteral("restored ") + name);
    return ExitOk;
}

int historyCommand(CliContext& context)
{
    if (context.arguments.size() > 1)
        throw UsageError{QStringLiteral("history [СТРОКА] [--json]")};
    std::optional<int> row;
    if (!context.arguments.isEmpty())
        row = context.rowNumber(context.arguments.at(0));
    ProgrammingJournal* journal = context.journal();
    if (!journal)
        return ExitFailure;
    std::vector<JournalEntry> entries;
    if (row) {
        const Card* card = context.database().cardInRow(*row);
        // A copy: the optional would bind a reference to the packed, unaligned field.
        const auto code = card ? std::optional(std::uint32_t{card->deviceCode}) : std::nullopt;
        entries = journal->entriesOfCard(*row, code);
    } else {
        entries = journal->entries();
    }
    if (!journal->records().problem().isEmpty()) {
        printError(journal->records().problem());
        return ExitFailure;
    }
    if (context.parser.isSet(QStringLiteral("json"))) {
        printLine(QString::fromUtf8(QJsonDocument(historyToJson(entries)).toJson()).trimmed());
        return ExitOk;
    }
    for (const JournalEntry& entry : entries)
        printLine(historyLine(entry));
    return ExitOk;
}

// Like diff(1): 0 when the two sides agree, 1 when they differ, 2 when they could not be
// compared, so that a script can tell "differs" from "failed".
int diffCommand(CliContext& context)
{
    if (context.arguments.size() != 1)
        throw UsageError{QStringLiteral("diff СТРОКА (--image ФАЙЛ | --last-written)")};
    const Card* card = context.cardInRow(context.arguments.at(0));
    if (!card)
        return ExitUsage;
    const auto device = deviceSideOfDiff(context, *card);
    if (!device)
        return ExitUsage;
    const std::vector<FieldDifference> differences = compareWithDevice(*card, *device);
    if (context.parser.isSet(QStringLiteral("json")))
        printLine(
            QString::fromUtf8(QJsonDocument(differencesToJson(differences)).toJson()).trimmed());
    else
        printDifferences(differences);
    return differences.empty() ? ExitOk : ExitFailure;
}

}  // namespace k5t::cli
