#include "CliCommand.h"

#include "CliOutput.h"

namespace k5t::cli {

CliContext::CliContext(const QCommandLineParser& commandLine, QStringList commandArguments)
    : parser(commandLine), arguments(std::move(commandArguments))
{
}

CardDatabase& CliContext::database()
{
    if (!m_database) {
        const QString fileName = parser.isSet(QStringLiteral("db"))
                                     ? parser.value(QStringLiteral("db"))
                                     : CardDatabase::composeDatabaseFileName();
        m_database = std::make_unique<CardDatabase>(fileName);
        m_database->load();
        if (const auto& unreadable = m_database->unreadableFile())
            printError(unreadableFileMessage(*unreadable));
    }
    return *m_database;
}

Card* CliContext::cardInRow(const QString& rowText)
{
    const int slot = usedSlotInRow(rowText);
    return slot < 0 ? nullptr : &database().cards[static_cast<std::size_t>(slot)];
}

int CliContext::usedSlotInRow(const QString& rowText)
{
    bool isNumber = false;
    const int row = rowText.toInt(&isNumber);
    if (!isNumber || row < 1 || row > kSlotCount)
        throw UsageError{QStringLiteral("Номер строки должен быть от 1 до %1: %2")
                             .arg(kSlotCount)
                             .arg(rowText)};
    if (!database().cardInRow(row)) {
        printError(QStringLiteral("В строке %1 нет карточки.").arg(row));
        return -1;
    }
    return slotOfRow(row);
}

}  // namespace k5t::cli
