/*
 * Lists the keys of a stored card and reads a new key from a 1-Wire reader. The reading runs on
 * this thread while KeyReadingStop watches for Ctrl+C and the time limit and raises the flag that
 * the reading tests. Prompts and progress go through printError and results through printLine,
 * which keeps the two apart for scripts.
 */
#include "KeyCommands.h"

#include "CliOutput.h"
#include "KeyReadingStop.h"
#include "app/common/HardwareRoot.h"
#include "data/KeyCode.h"
#include "data/KeyEntryText.h"
#include "platform/Clock.h"
#include "platform/OneWireKeyConfirmation.h"
#include "platform/OneWireKeyReading.h"

#include <cmath>

namespace k5t::cli {

namespace {

// An entry without an installed key leaves the subscriber column empty but keeps its tab, so the
// later columns stay in place.
QString keyLine(int row, const KeyEntry& entry)
{
    const QString subscriber =
        isKeyInstalled(entry) ? subscriberTableText(entry.subscriber) : QString();
    return QStringList{QString::number(row), subscriber, keyStateText(entry), keyEnteredText(entry)}
        .join(QLatin1Char('\t'));
}

OneWireBackendChoice oneWireChoiceOption(const QCommandLineParser& parser)
{
    const QString text = parser.value(QStringLiteral("w1"));
    const std::optional<OneWireBackendChoice> choice = parseOneWireBackendChoice(text);
    if (!choice)
        throw UsageError{oneWireSpecError(text)};
    return *choice;
}

// No --timeout: wait until a key comes or Ctrl+C.
std::optional<std::chrono::milliseconds> timeoutOption(const QCommandLineParser& parser)
{
    if (!parser.isSet(QStringLiteral("timeout")))
        return std::nullopt;
    bool ok = false;
    const double seconds = parser.value(QStringLiteral("timeout")).toDouble(&ok);
    // A day is far beyond any reading, and keeps the milliseconds well inside their type.
    if (!ok || !std::isfinite(seconds) || seconds <= 0 || seconds > 86'400)
        throw UsageError{QStringLiteral("--timeout: укажите число секунд больше нуля.")};
    return std::chrono::milliseconds(std::llround(seconds * 1000));
}

}  // namespace

int keysCommand(CliContext& context)
{
    if (context.arguments.size() != 1)
        throw UsageError{QStringLiteral("Укажите номер строки: keys СТРОКА.")};
    const Card* card = context.cardInRow(context.arguments.at(0));
    if (!card)
        return ExitFailure;
    for (std::size_t slot = 0; slot < card->keys.size(); ++slot)
        printLine(keyLine(static_cast<int>(slot) + 1, card->keys[slot]));
    return ExitOk;
}

int readKeyCommand(CliContext& context)
{
    if (!context.arguments.isEmpty())
        throw UsageError{QStringLiteral("read-key не принимает аргументов.")};
    const OneWireBackendChoice choice = oneWireChoiceOption(context.parser);
    const std::optional<std::chrono::milliseconds> timeout = timeoutOption(context.parser);
    const std::unique_ptr<OneWire> reader = createKeyReader(choice);
    RealClock clock;
    // Declared after the reader, so it is destroyed first: its thread is joined while the reader
    // it may call still exists.
    KeyReadingStop stop(*reader, timeout);
    bool prompted = false;
    int shown = 0;
    // The prompt waits for the first read, so it appears once the reader is open and listening.
    const KeyReadResult result =
        readConfirmedKey(*reader, clock, stop.stopRequested(), [&](int count) {
            if (!prompted)
                printError(
                    QStringLiteral("Поднесите ключ touch-memory к считывателю несколько раз."));
            prompted = true;
            // The count is printed only when it differs from the last one. As it starts at 0, a
            // first call with 0 shows the prompt alone.
            if (count != shown)
                printError(QStringLiteral("Подтверждений: %1 из %2")
                               .arg(count)
                               .arg(OneWireKeyConfirmation::kNeeded));
            shown = count;
        });
    // The stop flag is raised either by Ctrl+C or by the time limit, so a stop without an
    // interrupt means that the time is up. That needs --timeout to be set, which is why its text
    // can be quoted in the message.
    if (result.outcome == KeyReadOutcome::Stopped) {
        if (stop.interrupted()) {
            printError(QStringLiteral("Чтение ключа прервано."));
            return ExitInterrupted;
        }
        printError(QStringLiteral("Ключ не поднесён к считывателю за %1 с.")
                       .arg(context.parser.value(QStringLiteral("timeout"))));
        return ExitFailure;
    }
    if (result.outcome != KeyReadOutcome::Confirmed) {
        printError(keyReadFailureText(result));
        return ExitFailure;
    }
    const KeyCode code = keyCodeFromOneWireId(result.identifier);
    printLine(QStringLiteral("typed ") + keyCodeTypedText(code));
    printLine(QStringLiteral("display ") + keyCodeDisplayText(code));
    return ExitOk;
}

}  // namespace k5t::cli
