/*
 * Builds the record of one check from the results taken off the link. Each result goes to one
 * branch: errors are tallied by text, while answers are counted and may add loop, SIM or key
 * entries. State answers also confirm outputs commands noted earlier, so a command has to be
 * recorded before the state that should confirm it is taken.
 */
#include "ControlSessionRecorder.h"

#include "ControlProtocol.h"
#include "ControlTexts.h"
#include "LinkError.h"
#include "data/Text1251.h"

#include <algorithm>

namespace k5t {

namespace {

int simOf(std::uint8_t outputs)
{
    return ((outputs >> kSimSelectBit) & 1) + 1;
}

bool confirms(std::uint8_t reported, const OutputCommand& command)
{
    // Only the bits the command meant to switch are compared. Outputs 0x05 with bits 0x04 are
    // confirmed by a reported 0x84: the bytes differ in 0x81, which the mask removes.
    return ((reported ^ command.outputs) & command.bits) == 0;
}

}  // namespace

bool isTimeoutText(const QString& text)
{
    // The text is built for command 0 and loses that one digit, so the remaining head matches
    // whatever command number follows.
    static const QString head = linkErrorText(LINK_TIMEOUT, true, 0).chopped(1);
    return text.startsWith(head);
}

ControlSessionRecorder::ControlSessionRecorder(const Card& card, int row, qint64 startedAtMs)
    : m_cardKeys(card.keys)
{
    m_session.row = row;
    m_session.deviceCode = card.deviceCode;
    m_session.cardNumber = fieldText(card.cardNumber);
    m_session.objectName = fieldText(card.objectName);
    m_session.startedAtMs = startedAtMs;
}

void ControlSessionRecorder::take(const ControlUpdate& update, qint64 atMs)
{
    if (update.result == RESULT_NONE)
        return;
    if (update.result == RESULT_ERROR) {
        // Some errors come without a text, such as a missing cable while no command is pending;
        // they leave no trace in the record.
        if (!update.text.isEmpty())
            takeProblem(update.text);
        return;
    }
    ++m_session.answers;
    if (update.state)
        takeState(*update.state, atMs);
    if (update.key)
        takeKey(*update.key, atMs);
}

void ControlSessionRecorder::takeState(const StateReport& state, qint64 atMs)
{
    // Only the latest entry is compared, so loops that change and later return to an old value get
    // a new entry.
    if (m_session.loops.empty() || m_session.loops.back().ohms != state.loopOhms)
        m_session.loops.push_back({atMs, state.loopOhms});
    const int sim = simOf(state.outputs);
    if (m_session.sims.empty() || m_session.sims.back().sim != sim)
        m_session.sims.push_back({atMs, sim});
    for (OutputCommand& command : m_session.outputs) {
        // One state can confirm several commands, and the first confirmation keeps its time.
        if (!command.confirmedAtMs && confirms(state.outputs, command))
            command.confirmedAtMs = atMs;
    }
}

void ControlSessionRecorder::takeKey(const OneWireId& identifier, qint64 atMs)
{
    const KeyCode code = keyCodeFromOneWireId(identifier);
    m_session.keys.push_back({atMs, code, boundSubscriber(code)});
}

int ControlSessionRecorder::boundSubscriber(const KeyCode& code) const
{
    const auto bound = std::find_if(m_cardKeys.begin(), m_cardKeys.end(), [&](const KeyEntry& key) {
        return isKeyInstalled(key) && key.code == code;
    });
    // 0 means no installed key on the card has this code; cardKeysChanged looks for that value to
    // try again.
    return bound == m_cardKeys.end() ? 0 : bound->subscriber;
}

void ControlSessionRecorder::takeProblem(const QString& text)
{
    auto& problems = m_session.problems;
    const auto known =
        std::find_if(problems.begin(), problems.end(),
                     [&](const LinkProblem& problem) { return problem.text == text; });
    if (known != problems.end())
        ++known->count;
    else
        problems.push_back({text, isTimeoutText(text), 1});
}

void ControlSessionRecorder::outputsCommanded(std::uint8_t outputs, std::uint8_t bits, qint64 atMs)
{
    m_session.outputs.push_back({atMs, outputs, bits, std::nullopt, InstallerAnswer::None});
}

void ControlSessionRecorder::installerAnswered(std::size_t command, InstallerAnswer answer)
{
    if (command < m_session.outputs.size())
        m_session.outputs[command].answer = answer;
}

// A key touched before it was bound counts for the subscriber it is bound to now.
void ControlSessionRecorder::cardKeysChanged(const Card& card)
{
    m_cardKeys = card.keys;
    for (SeenKey& key : m_session.keys) {
        // A subscriber already found is kept, even if the card now binds the key elsewhere.
        if (key.subscriber == 0)
            key.subscriber = boundSubscriber(key.code);
    }
}

void ControlSessionRecorder::resume(ControlSession earlier)
{
    // This replaces all the constructor put in the session, start time included; the card keys
    // stay those of the constructor.
    m_session = std::move(earlier);
    m_session.endedAtMs = 0;
}

void ControlSessionRecorder::finish(qint64 endedAtMs)
{
    m_session.endedAtMs = endedAtMs;
}

}  // namespace k5t
