/*
 * Writes each text as one UTF-8 line to stdout or stderr and flushes it at once, so a script
 * reading through a pipe gets every line as it is written.
 */
#include "CliOutput.h"

#include <cstdio>

namespace k5t::cli {

namespace {

void writeLine(std::FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
    std::fflush(stream);
}

}  // namespace

void printLine(const QString& text)
{
    writeLine(stdout, text);
}

void printError(const QString& text)
{
    writeLine(stderr, text);
}

void StderrMessageSink::showMessage(const QString& title, const QString& text)
{
    printError(title + QStringLiteral(": ") + text);
}

}  // namespace k5t::cli
