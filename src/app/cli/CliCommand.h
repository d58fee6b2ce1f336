#pragma once

#include "data/CardDatabase.h"

#include <QCommandLineParser>
#include <QStringList>

#include <memory>

namespace k5t::cli {

// 130 is what a shell reports for a program ended by Ctrl+C.
enum ExitStatus { ExitOk = 0, ExitFailure = 1, ExitUsage = 2, ExitInterrupted = 130 };

// What every command gets: the parsed command line, its own arguments (after the command name)
// and the card database, loaded on first use exactly as the window loads it.
class CliContext {
public:
    CliContext(const QCommandLineParser& parser, QStringList arguments);

    const QCommandLineParser& parser;
    const QStringList arguments;

    CardDatabase& database();
    // The card in a row given on the command line; prints why and returns nullptr when the row
    // holds none. A malformed row number is a UsageError.
    Card* cardInRow(const QString& rowText);
    // The same, as the slot of that card; -1 when the row holds none.
    int usedSlotInRow(const QString& rowText);

private:
    std::unique_ptr<CardDatabase> m_database;
};

// Thrown by a command for bad arguments: main prints the message and the usage, exit status 2.
struct UsageError {
    QString message;
};

}  // namespace k5t::cli
