#pragma once

#include "commissioning/CommissioningSteps.h"
#include "commissioning/FlowPrompt.h"

#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <optional>

namespace k5t {
class CommissioningFlow;
}

namespace k5t::cli {

// The terminal's front end of the commissioning flow: whatever the flow shows (the steps, what the
// device read found, the progress line, the verdict, the hint, the walk test's checklist, the
// question) is printed when it changes, and the question is answered from the terminal by the
// key of one of its answers, or, with `--yes`, by the answer that goes on. A question that needs
// the card editor, a «н» with no answer of that key, and the end of the input all decline it.
// done() comes once the flow waits for nothing more.
class FlowOnTerminal final : public QObject {
    Q_OBJECT
public:
    FlowOnTerminal(CommissioningFlow& flow, bool answerYes);

signals:
    void done();

private:
    void show();
    void showSteps();
    void showDevice();
    void showChecklistAtEnd();
    void showFailuresAsTheyCome();
    void showPrompt();
    void answerFromTerminal();
    void answer(const QString& typed);
    void endIfFinished();
    [[nodiscard]] bool finished() const;

    CommissioningFlow& m_flow;
    const bool m_answerYes;
    std::unique_ptr<QSocketNotifier> m_input;
    std::array<QString, kCommissioningStepCount> m_shownSteps;
    bool m_shownFindings = false;
    QString m_shownWork;
    QString m_shownVerdict;
    QString m_shownHint;
    QString m_shownPrompt;
    bool m_shownChecklist = false;
    QStringList m_shownFailures;  // checklist items already said to have failed
    bool m_inputEnded = false;
    bool m_ended = false;
};

}  // namespace k5t::cli
