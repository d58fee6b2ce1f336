#include "KeyCommands.h"

#include "CliOutput.h"
#include "data/KeyCode.h"
#include "data/KeyEntryText.h"
#include "platform/Clock.h"
#include "platform/OneWireKernel.h"
#include "platform/OneWireKeyConfirmation.h"
#include "platform/OneWireKeyReading.h"

namespace k5t::cli {

namespace {

QString keyLine(int row, const KeyEntry& entry)
{
    const QString subscriber = isKeyInstalled(entry) ? subscriberTableText(entry.subscriber) : QString();
    return QStringList{QString::number(row), subscriber, keyStateText(entry), keyEnteredText(entry)}
        .join(QLatin1Char('\t'));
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
    const QString root = context.parser.isSet(QStringLiteral("w1-root"))
                             ? context.parser.value(QStringLiteral("w1-root"))
                             : KernelOneWire::defaultRoot();
    KernelOneWire reader(root);
    RealClock clock;
    const std::atomic<bool> neverStopped{false};  // Ctrl+C ends the program, and the reading with it
    printError(QStringLiteral("Поднесите ключ touch-memory к считывателю несколько раз."));
    int shown = 0;
    const KeyReadResult result = readConfirmedKey(reader, clock, neverStopped, [&shown](int count) {
        if (count != shown)
            printError(QStringLiteral("Подтверждений: %1 из %2")
                           .arg(count)
                           .arg(OneWireKeyConfirmation::kNeeded));
        shown = count;
    });
    if (result.outcome != KeyReadOutcome::Confirmed) {
        printError(QStringLiteral("Ошибка устройства чтения ключа. Проверьте подключение считывателя "
                                  "и наличие драйверов 1Wire"));
        return ExitFailure;
    }
    const KeyCode code = keyCodeFromOneWireId(result.identifier);
    printLine(QStringLiteral("typed ") + keyCodeTypedText(code));
    printLine(QStringLiteral("display ") + keyCodeDisplayText(code));
    return ExitOk;
}

}  // namespace k5t::cli
