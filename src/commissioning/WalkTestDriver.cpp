#include "WalkTestDriver.h"

#include "control/ControlLink.h"
#include "control/ControlProtocol.h"

namespace k5t {

namespace {

constexpr int kOutputCount = 5;
constexpr std::uint8_t kOutputBits = 0x1F;

}  // namespace

WalkTestDriver::WalkTestDriver(ControlLink& link, const Card& card, int row, qint64 startedAtMs)
    : m_link(link), m_recorder(card, row, startedAtMs), m_checklist(card)
{
    for (int bit = 0; bit < kOutputCount; ++bit) {
        m_commands.push_back({bit, true});
        m_commands.push_back({bit, false});
    }
    if (cardUsesTwoSims(card)) {
        m_commands.push_back({kSimSelectBit, true});
        m_commands.push_back({kSimSelectBit, false});
    }
}

ControlUpdate WalkTestDriver::tick(const Clock& clock, qint64 nowMs)
{
    const ControlUpdate update = takeControlResult(m_link, clock);
    if (update.state)
        m_answered = true;
    m_recorder.take(update, nowMs);
    if (m_link.PendingCount() == 0 && nowMs - m_stateAskedAtMs >= kStateEveryMs) {
        m_link.RequestState();
        m_stateAskedAtMs = nowMs;
    }
    // Commands start once the device has answered: before that it could not confirm them.
    if (m_answered && !m_offCommand && lastCommandSettled(nowMs))
        sendNextCommand(nowMs);
    m_checklist.update(m_recorder.session());
    return update;
}

void WalkTestDriver::resume(ControlSession earlier)
{
    m_recorder.resume(std::move(earlier));
    m_checklist.update(m_recorder.session());
}

bool WalkTestDriver::lastCommandSettled(qint64 nowMs) const
{
    if (!m_waiting)
        return true;
    const auto& outputs = m_recorder.session().outputs;
    return (!outputs.empty() && outputs.back().confirmedAtMs)
           || nowMs - m_sentAtMs >= kCommandWaitMs;
}

void WalkTestDriver::sendNextCommand(qint64 nowMs)
{
    m_waiting = false;
    if (m_next >= m_commands.size())
        return;
    send(m_commands[m_next++], nowMs);
}

void WalkTestDriver::send(const Command& command, qint64 nowMs)
{
    if (command.bit == kSimSelectBit)
        m_link.SetSimSelect(command.on);
    else
        m_link.SetOutput(command.bit, command.on);
    m_recorder.outputsCommanded(m_link.OutputsState(), static_cast<std::uint8_t>(1u << command.bit),
                                nowMs);
    m_link.RequestState();
    m_stateAskedAtMs = nowMs;
    m_sentAtMs = nowMs;
    m_waiting = true;
}

void WalkTestDriver::switchEverythingOff(qint64 nowMs)
{
    // SIM 1 too: a device left on SIM 2 is not left as it was found.
    m_link.SetOutputs(0);
    m_recorder.outputsCommanded(0, kOutputBits | (1u << kSimSelectBit), nowMs);
    m_offCommand = m_recorder.session().outputs.size() - 1;
    m_link.RequestState();
    m_stateAskedAtMs = nowMs;
}

bool WalkTestDriver::everythingOffConfirmed() const
{
    return m_offCommand && m_recorder.session().outputs[*m_offCommand].confirmedAtMs.has_value();
}

void WalkTestDriver::finish(qint64 endedAtMs)
{
    m_recorder.finish(endedAtMs);
    m_checklist.update(m_recorder.session());
    m_checklist.close();
}

}  // namespace k5t
