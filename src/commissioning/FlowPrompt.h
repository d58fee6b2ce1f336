#pragma once

#include <QString>

#include <vector>

namespace k5t {

class CommissioningFlow;

// What the installer can answer to the flow's question.
enum class FlowAnswer {
    SwitchOffLeft,
    Resume,
    StartAnew,
    SaveEdits,
    FixInEditor,
    WriteAnyway,
    SwitchGeneration,
    JumperRemoved,
    Works,        // the output held on works; the console got the message over SIM 2
    DoesNotWork,  // it does not; the console got nothing
    EndWalkTest,
};

struct FlowChoice {
    FlowAnswer answer;
    QString label;          // the window's button
    QString terminalKey;    // what the installer types in the terminal
    bool inEditor = false;  // needs the card editor, which the terminal does not have
};

// The flow's question as both front ends put it: its text and the answers it takes, the first of
// them the one that goes on. A question that does not hold the flow up (the walk test going on)
// can be answered but need not be.
struct FlowPrompt {
    QString text;
    std::vector<FlowChoice> choices;
    bool holdsUp = true;
};

[[nodiscard]] FlowPrompt flowPrompt(const CommissioningFlow& flow);
void answerFlow(CommissioningFlow& flow, FlowAnswer answer);

}  // namespace k5t
