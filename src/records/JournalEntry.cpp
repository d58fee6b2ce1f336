/*
 * Translates journal operations and outcomes to the words stored in the journal and back; the
 * reverse lookups compare against the forward functions, so each word is spelled once.
 */
#include "JournalEntry.h"

namespace k5t {

QString operationKeyword(JournalOperation operation)
{
    return operation == JournalOperation::Programming ? QStringLiteral("program")
                                                      : QStringLiteral("read");
}

QString outcomeKeyword(JournalOutcome outcome)
{
    switch (outcome) {
    case JournalOutcome::Ok: return QStringLiteral("ok");
    case JournalOutcome::Failed: return QStringLiteral("failed");
    case JournalOutcome::Stopped: return QStringLiteral("stopped");
    }
    // Reached only by a value outside the enum; the null string is no valid outcome word.
    return {};
}

std::optional<JournalOperation> operationFromKeyword(const QString& keyword)
{
    // A new enumerator must be added to this list too, or its word reads back as nullopt.
    for (const auto operation : {JournalOperation::Programming, JournalOperation::Reading})
        if (operationKeyword(operation) == keyword)
            return operation;
    return std::nullopt;
}

std::optional<JournalOutcome> outcomeFromKeyword(const QString& keyword)
{
    for (const auto outcome : {JournalOutcome::Ok, JournalOutcome::Failed, JournalOutcome::Stopped})
        if (outcomeKeyword(outcome) == keyword)
            return outcome;
    return std::nullopt;
}

}  // namespace k5t
