/*
 * Grades a recorded check by its answers, its end, its commands and its problems, and words the
 * grade for the list to choose a check from. checkChoiceLine takes the grade from
 * checkCompleteness and its wording from checkCompletenessText.
 */
#include "CheckCompleteness.h"

#include "RussianDate.h"

#include <algorithm>

namespace k5t {

CheckCompleteness checkCompleteness(const ControlSession& session)
{
    // The first test that matches wins: a check without answers is Empty even if it was also cut
    // off, and an unfinished one is not called Failed.
    if (session.answers == 0)
        return CheckCompleteness::Empty;
    if (session.endedAtMs == 0)
        return CheckCompleteness::Unfinished;
    const bool unconfirmed =
        std::any_of(session.outputs.begin(), session.outputs.end(),
                    [](const OutputCommand& command) { return !command.confirmedAtMs; });
    // One command without a confirmation is enough; a check that switched no outputs can still be
    // Complete.
    if (unconfirmed || !session.problems.empty())
        return CheckCompleteness::Failed;
    return CheckCompleteness::Complete;
}

QString checkCompletenessText(CheckCompleteness completeness)
{
    switch (completeness) {
    case CheckCompleteness::Complete: return {};
    case CheckCompleteness::Unfinished: return QStringLiteral("прервана");
    case CheckCompleteness::Empty: return QStringLiteral("пустая: УОО не отвечало");
    case CheckCompleteness::Failed:
        return QStringLiteral("с ошибками связи или неподтверждёнными командами");
    }
    return {};
}

QString checkChoiceLine(const ControlSession& session)
{
    const QDateTime start = sessionMoment(session.startedAtMs);
    QString line = QStringLiteral("Проверка № %1: %2, %3")
                       .arg(session.id)
                       .arg(russianDateText(start.date()), russianTimeText(start.time()));
    // Without a recorded end there is no duration to compute.
    if (session.endedAtMs > 0)
        line += QStringLiteral(" (%1)").arg(
            russianDurationText(session.endedAtMs - session.startedAtMs));
    const QString mark = checkCompletenessText(checkCompleteness(session));
    if (!mark.isEmpty())
        line += QStringLiteral(" — ") + mark;
    return line;
}

}  // namespace k5t
