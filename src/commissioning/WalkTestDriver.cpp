/*
 * Steps each output, and the SIM choice where the card uses two, through on, held and off with a
 * small state machine moved by the caller's ticks. A tick takes one link result into the recorder,
 * brings the checklist up from the recorded session, and only then lets the stage move. A switch
 * is known by its index in the session's outputs: a stage waits for that entry to get a
 * confirmation time or for the wait to run out. Once the final switch-off is sent, the stepping
 * does not start again.
 */
#include "WalkTestDriver.h"

#include "control/ControlLink.h"
#include "control/ControlProtocol.h"

#include <algorithm>

namespace k5t {

namespace {

constexpr int kDriverOutputCount = 5;
// The whole byte: a state answer confirms the end only when it shows every bit clear.
constexpr std::uint8_t kEveryBit = 0xFF;

}  // namespace

WalkTestDriver::WalkTestDriver(ControlLink& link, const Card& card, int row, qint64 startedAtMs,
                               Attendance attendance)
    : m_link(link),
      m_recorder(card, row, startedAtMs),
      m_checklist(card),
      m_attendance(attendance),
      m_lastStateAtMs(startedAtMs)
{
    for (int bit = 0; bit < kDriverOutputCount; ++bit)
        m_bits.push_back(bit);
    if (cardUsesTwoSims(card))
        m_bits.push_back(kSimSelectBit);
}

ControlUpdate WalkTestDriver::tick(const Clock& clock, qint64 nowMs)
{
    const ControlUpdate update = takeControlResult(m_link, clock);
    if (update.state) {
        m_lastStateAtMs = nowMs;
        m_reported = update.state->outputs;
    }
    m_recorder.take(update, nowMs);
    // Asked only while nothing is pending on the link, so requests cannot pile up behind a slow
    // device. A switch asks for the state too and so restarts this interval.
    if (m_link.PendingCount() == 0 && nowMs - m_stateAskedAtMs >= kStateEveryMs)
        askState(nowMs);
    m_checklist.update(m_recorder.session());
    if (!m_offCommand) {
        advance(nowMs);
        // What the checklist shows as held is what an answer now acts on.
        m_checklist.update(m_recorder.session());
    }
    return update;
}

void WalkTestDriver::resume(ControlSession earlier)
{
    m_recorder.resume(std::move(earlier));
    m_checklist.update(m_recorder.session());
}

void WalkTestDriver::setCard(const Card& card)
{
    // The recorder goes first: the checklist is worked out again from the session it holds.
    m_recorder.cardKeysChanged(card);
    m_checklist.setCard(card, m_recorder.session());
}

void WalkTestDriver::advance(qint64 nowMs)
{
    switch (m_stage) {
    case Stage::Idle: startNext(nowMs); return;
    case Stage::SwitchingOn:
        if (confirmed(m_command)) {
            m_stage = Stage::Held;
            if (m_attendance == Attendance::Unattended) {
                // Recorded before switching back, because switchBack() puts the index of the off
                // command into m_command.
                m_recorder.installerAnswered(m_command, InstallerAnswer::NotInspected);
                switchBack(nowMs);
            }
        } else if (nowMs - m_sentAtMs >= kCommandWaitMs) {
            // Sent although the switch-on was never confirmed: the device may have carried it out
            // all the same.
            switchBack(nowMs);
        }
        return;
    case Stage::Held: return;  // until the installer answers
    case Stage::SwitchingBack:
        if (confirmed(m_command) || nowMs - m_sentAtMs >= kCommandWaitMs) {
            m_stage = Stage::Idle;
            // itemFinished() reads the checklist, so it has to be current before the next bit is
            // chosen.
            m_checklist.update(m_recorder.session());
            startNext(nowMs);
        }
        return;
    }
}

// A switch is only worth sending to a device that answers: it could not confirm it otherwise.
void WalkTestDriver::startNext(qint64 nowMs)
{
    // The stage stays Idle here, so each later tick tries again until a fresh state answer has
    // come.
    if (!m_reported || silentForMs(nowMs) >= kCommandWaitMs)
        return;
    // Passes over what a resumed check has already settled.
    while (m_next < m_bits.size() && itemFinished(m_bits[m_next]))
        ++m_next;
    if (m_next >= m_bits.size())
        return;
    // m_next now points one past the bit in hand, and switchBack() relies on that: with bit 0 sent
    // first, m_next is 1 and m_bits[0] is switched back.
    m_command = send(m_bits[m_next++], true, nowMs);
    m_stage = Stage::SwitchingOn;
}

void WalkTestDriver::answer(bool works, qint64 nowMs)
{
    if (m_stage != Stage::Held || m_offCommand)
        return;
    m_recorder.installerAnswered(m_command,
                                 works ? InstallerAnswer::Works : InstallerAnswer::DoesNotWork);
    switchBack(nowMs);
    m_checklist.update(m_recorder.session());
}

void WalkTestDriver::switchBack(qint64 nowMs)
{
    m_command = send(m_bits[m_next - 1], false, nowMs);
    m_stage = Stage::SwitchingBack;
}

bool WalkTestDriver::itemFinished(int bit) const
{
    const auto& items = m_checklist.items();
    const auto item = std::find_if(items.begin(), items.end(), [bit](const ChecklistItem& i) {
        return bit == kSimSelectBit ? i.kind == ChecklistKind::Sim
                                    : i.kind == ChecklistKind::Output && i.number == bit;
    });
    // A bit without an item on the checklist counts as finished, so it is never switched.
    return item == items.end() || item->status.isFinished();
}

bool WalkTestDriver::confirmed(std::size_t command) const
{
    const auto& outputs = m_recorder.session().outputs;
    return command < outputs.size() && outputs[command].confirmedAtMs.has_value();
}

std::size_t WalkTestDriver::send(int bit, bool on, qint64 nowMs)
{
    if (bit == kSimSelectBit)
        m_link.SetSimSelect(on);
    else
        m_link.SetOutput(bit, on);
    // Read after the change, so the record holds the whole new byte; the mask marks the one bit
    // this command is about, 0x04 for bit 2.
    m_recorder.outputsCommanded(m_link.OutputsState(), static_cast<std::uint8_t>(1u << bit), nowMs);
    askState(nowMs);
    m_sentAtMs = nowMs;
    return m_recorder.session().outputs.size() - 1;
}

void WalkTestDriver::askState(qint64 nowMs)
{
    m_link.RequestState();
    m_stateAskedAtMs = nowMs;
}

void WalkTestDriver::switchEverythingOff(qint64 nowMs)
{
    m_link.SetOutputs(0);
    m_recorder.outputsCommanded(0, kEveryBit, nowMs);
    m_offCommand = m_recorder.session().outputs.size() - 1;
    m_stage = Stage::Idle;
    askState(nowMs);
}

bool WalkTestDriver::everythingOffConfirmed() const
{
    return m_offCommand && confirmed(*m_offCommand);
}

void WalkTestDriver::finish(qint64 endedAtMs)
{
    m_recorder.finish(endedAtMs);
    // What the last results showed has to be counted before close() fails everything still open.
    m_checklist.update(m_recorder.session());
    m_checklist.close();
}

}  // namespace k5t
