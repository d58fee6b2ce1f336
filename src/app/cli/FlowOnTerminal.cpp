/*
 * Prints the commissioning flow to the terminal and feeds answers back to it. Each change signal
 * runs show(), which compares the flow's present state with what was last printed and prints the
 * differences. Answers come from stdin line by line or, in automatic mode, from a timer set in
 * showPrompt(). Answers that arise within show(), and the check for the end, wait for the event
 * loop, so the flow is not re-entered from its own signal.
 */
#include "FlowOnTerminal.h"

#include "CliOutput.h"
#include "commissioning/CommissioningFlow.h"
#include "commissioning/GenerationMismatch.h"

#include <QStringList>
#include <QTimer>

#include <unistd.h>

namespace k5t::cli {

namespace {

QString stepLine(CommissioningStep step, const StepStatus& status)
{
    QString line =
        QStringLiteral("[%1] %2").arg(commissioningStepTitle(step), stepStateText(status.state));
    if (!status.reason.isEmpty())
        line += QStringLiteral(": ") + status.reason;
    return line;
}

// "[д — Продолжить, н — прервать]": the keys the terminal takes, the editor's answers left out.
QString keysText(const FlowPrompt& prompt)
{
    // A choice with «н» of its own keeps the general «прервать» off the list, so that the key is
    // not shown with two meanings.
    QStringList keys;
    bool noKey = false;
    for (const FlowChoice& choice : prompt.choices) {
        if (choice.inEditor)
            continue;
        keys << QStringLiteral("%1 — %2").arg(choice.terminalKey, choice.label);
        noKey = noKey || choice.terminalKey == QStringLiteral("н");
    }
    if (prompt.holdsUp && !noKey)
        keys << QStringLiteral("н — прервать");
    return QStringLiteral("[%1]").arg(keys.join(QStringLiteral(", ")));
}

std::optional<FlowAnswer> answerOf(const FlowPrompt& prompt, const QString& typed)
{
    static const QStringList yes{QStringLiteral("да"), QStringLiteral("y"), QStringLiteral("yes")};
    static const QStringList no{QStringLiteral("нет"), QStringLiteral("n"), QStringLiteral("no")};
    // Words are trimmed, lower-cased and reduced to one key: " Yes " turns into "yes" and then
    // into «д». When no choice has the key nothing is returned, and answer() decides what to do
    // with the text.
    QString key = typed.trimmed().toLower();
    if (yes.contains(key))
        key = QStringLiteral("д");
    if (no.contains(key))
        key = QStringLiteral("н");
    for (const FlowChoice& choice : prompt.choices) {
        if (choice.inEditor)
            continue;
        // Enter alone takes the answer that goes on, as the window's default button does.
        if (choice.terminalKey == key || (key.isEmpty() && prompt.holdsUp))
            return choice.answer;
    }
    return std::nullopt;
}

}  // namespace

// With answerYes no notifier is made, so stdin is not read and m_input stays null. The direct
// show() prints the state the flow already has. Even if the flow is idle by then, done() waits for
// a timer, so the caller can still connect to it after construction.
FlowOnTerminal::FlowOnTerminal(CommissioningFlow& flow, bool answerYes)
    : m_flow(flow), m_answerYes(answerYes)
{
    if (!m_answerYes) {
        m_input = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
        connect(m_input.get(), &QSocketNotifier::activated, this,
                &FlowOnTerminal::answerFromTerminal);
    }
    connect(&m_flow, &CommissioningFlow::changed, this, &FlowOnTerminal::show);
    show();
}

bool FlowOnTerminal::finished() const
{
    return !m_flow.isRunning() && m_flow.question() == FlowQuestion::None;
}

void FlowOnTerminal::show()
{
    if (m_ended)
        return;
    showSteps();
    showDevice();
    showFailuresAsTheyCome();
    showChecklistAtEnd();
    showPrompt();
    // A step that has just begun may not have started its work yet: the end is judged once the
    // flow has returned to the loop.
    if (finished())
        QTimer::singleShot(0, this, &FlowOnTerminal::endIfFinished);
}

void FlowOnTerminal::endIfFinished()
{
    // The state is asked again because the flow may have moved on since the timer was set. A flow
    // whose card step has not started is idle without a question too, but it has yet to begin.
    // Several timers may be queued, and m_ended lets only the first emit done().
    if (m_ended || !finished()
        || m_flow.progress().status(CommissioningStep::Card).state == StepState::NotStarted)
        return;
    m_ended = true;
    emit done();
}

void FlowOnTerminal::showSteps()
{
    for (int index = 0; index < kCommissioningStepCount; ++index) {
        const auto step = static_cast<CommissioningStep>(index);
        const StepStatus& status = m_flow.progress().status(step);
        if (status.state == StepState::NotStarted)
            continue;
        const QString line = stepLine(step, status);
        if (line != m_shownSteps[std::size_t(index)])
            printLine(line);
        m_shownSteps[std::size_t(index)] = line;
    }
}

void FlowOnTerminal::showDevice()
{
    // Findings are printed once for each device read: when the flow drops them the flag is
    // cleared, and the next ones are printed afresh.
    const auto& findings = m_flow.findings();
    if (findings && !m_shownFindings) {
        m_shownFindings = true;
        printLine(findings->versionLine);
        printLine(changesHeading(findings->changes.size()));
        for (const FieldDifference& change : findings->changes)
            printLine(QStringLiteral("  ") + changeLine(change));
        if (findings->mismatch)
            printError(findings->mismatch->warning());
    }
    if (!findings)
        m_shownFindings = false;
    // At stage 0 the text counts as empty, and that is remembered too, so the same text is printed
    // again when work starts anew. The verdict and the hint follow the same rule.
    const QString work = m_flow.deviceWorkStage() > 0 ? m_flow.deviceWorkText() : QString();
    if (work != m_shownWork && !work.isEmpty())
        printLine(work);
    m_shownWork = work;
    if (m_flow.verdict() != m_shownVerdict && !m_flow.verdict().isEmpty())
        printLine(m_flow.verdict());
    m_shownVerdict = m_flow.verdict();
    if (m_flow.hint() != m_shownHint && !m_flow.hint().isEmpty())
        printError(m_flow.hint());
    m_shownHint = m_flow.hint();
}

// An item that fails during the walk test (a key the card does not hold, an output that does not
// work) is said at once, while the installer is still on site.
void FlowOnTerminal::showFailuresAsTheyCome()
{
    // Once the Finish step has ended, showChecklistAtEnd() prints the items with their reasons, so
    // nothing is told here. An item is known by its title and told once, even if it recovers and
    // fails again.
    const auto& checklist = m_flow.checklist();
    if (!checklist || m_flow.progress().status(CommissioningStep::Finish).isFinished())
        return;
    for (const ChecklistItem& item : checklist->items()) {
        if (item.status.state != StepState::Failed || m_shownFailures.contains(item.title))
            continue;
        m_shownFailures << item.title;
        printLine(QStringLiteral("  %1 — %2: %3")
                      .arg(item.title, stepStateText(item.status.state), item.status.reason));
    }
}

// The checklist as the walk test left it, once, when the check has ended.
void FlowOnTerminal::showChecklistAtEnd()
{
    const auto& checklist = m_flow.checklist();
    if (m_shownChecklist || !checklist
        || !m_flow.progress().status(CommissioningStep::Finish).isFinished())
        return;
    m_shownChecklist = true;
    for (const ChecklistItem& item : checklist->items()) {
        QString line =
            QStringLiteral("  %1 — %2").arg(item.title, stepStateText(item.status.state));
        if (!item.seen.isEmpty())
            line += QStringLiteral(" (%1)").arg(item.seen);
        if (!item.status.reason.isEmpty())
            line += QStringLiteral(": ") + item.status.reason;
        printLine(line);
    }
}

void FlowOnTerminal::showPrompt()
{
    const FlowPrompt prompt = flowPrompt(m_flow);
    const QString shown = prompt.text.isEmpty() ? QString() : prompt.text + u' ' + keysText(prompt);
    if (shown == m_shownPrompt)
        return;
    // Remembered before any answer is given, so one question gets one automatic answer however
    // often show() runs. An empty prompt clears it, and the same question asked later is handled
    // again.
    m_shownPrompt = shown;
    if (shown.isEmpty())
        return;
    printLine(shown);
    if (m_inputEnded && prompt.holdsUp)
        QTimer::singleShot(0, this, [this] { m_flow.decline(); });
    if (!m_answerYes || !prompt.holdsUp)
        return;
    // The answer that goes on, unless only the editor could give it; after this change is shown.
    const FlowChoice& first = prompt.choices.front();
    // The choice is captured by value because the prompt is a local and is gone when the timer
    // fires. Taking the front relies on a prompt that holds the flow up having at least one
    // choice.
    QTimer::singleShot(0, this, [this, first] {
        first.inEditor ? m_flow.decline() : answerFlow(m_flow, first.answer);
    });
}

void FlowOnTerminal::answerFromTerminal()
{
    // Bytes are taken singly so that nothing past the newline is consumed: a second waiting line
    // stays in the descriptor and makes the notifier fire again.
    QByteArray line;
    char byte = 0;
    while (::read(STDIN_FILENO, &byte, 1) == 1) {
        if (byte == '\n')
            return answer(QString::fromUtf8(line));
        line += byte;
    }
    // The input has ended: nobody is there to answer, now or later.
    m_input->setEnabled(false);
    // An ended input stays readable, so the notifier would fire without pause if left on. The flag
    // makes showPrompt() decline later questions that hold the flow up.
    m_inputEnded = true;
    if (!line.isEmpty())
        return answer(QString::fromUtf8(line));
    if (flowPrompt(m_flow).holdsUp)
        m_flow.decline();
}

void FlowOnTerminal::answer(const QString& typed)
{
    const FlowPrompt prompt = flowPrompt(m_flow);
    if (prompt.text.isEmpty())
        return;
    if (const auto chosen = answerOf(prompt, typed)) {
        answerFlow(m_flow, *chosen);
        return;
    }
    if (typed.trimmed().toLower().startsWith(u'н')
        || typed.trimmed().toLower() == QStringLiteral("n"))
        m_flow.decline();
    else
        printLine(keysText(prompt));
}

}  // namespace k5t::cli
