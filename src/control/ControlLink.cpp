#include "ControlLink.h"

#include "AnswerReception.h"
#include "ControlPacket.h"
#include "ControlTexts.h"
#include "LinkError.h"
#include "data/HexText.h"
#include "link/CableOpening.h"

#include <algorithm>

namespace k5t {

namespace {

constexpr int kOpenRetrySteps = 30;
constexpr int kOpenRetryStepMs = 100;
constexpr int kErrorPauseMs = 100;
// How long a pass with nothing to do waits before looking again. While an answer is awaited the
// cable is looked at often, so the answer reaches the window within its own 10 ms tick; with
// nothing awaited only a new command or a stray byte can come, and a command clicked in the
// window may wait a moment no one notices. Both are far below the 200 ms answer timeout.
constexpr std::uint32_t kAnswerPollMs = 5;
constexpr std::uint32_t kIdlePollMs = 20;

}  // namespace

ControlLink::ControlLink(D2xx& driver, Clock& clock)
    : m_driver(driver), m_clock(clock), m_receiveBuffer(kFtdiDataSize)
{}

ControlLink::~ControlLink()
{
    closeCable();
}

void ControlLink::StartLink()
{
    ResetLink();
    m_session.fetch_add(1);
    m_running.store(true);
    linkStarted();
}

void ControlLink::StopLink()
{
    m_running.store(false);
}

bool ControlLink::IsLinkRunning() const
{
    return m_running.load();
}

void ControlLink::ResetLink()
{
    const std::lock_guard guard(m_lock);
    m_inFlight.clear();
    m_sentAt.store(0);
    m_commandQueue.clear();
    m_resultQueue.clear();
    ++m_resetCount;
}

int ControlLink::PendingCount()
{
    const std::lock_guard guard(m_lock);
    return static_cast<int>(m_commandQueue.size()) + (m_sentAt.load() != 0 ? 1 : 0);
}

void ControlLink::appendCommand(const t_ftdi_data& command)
{
    const std::lock_guard guard(m_lock);
    m_commandQueue.push_back(command);
}

void ControlLink::RequestState()
{
    appendCommand(stateRequest());
}

void ControlLink::RequestKey()
{
    appendCommand(keyRequest());
}

void ControlLink::SetOutput(int bit, bool on)
{
    const auto mask = static_cast<std::uint8_t>(1U << (bit & 7));
    const std::uint8_t state = m_outputsState.load();
    SetOutputs(on ? static_cast<std::uint8_t>(state | mask)
                  : static_cast<std::uint8_t>(state & ~mask));
}

void ControlLink::SetSimSelect(bool simTwo)
{
    SetOutput(kSimSelectBit, simTwo);
}

void ControlLink::SetOutputs(std::uint8_t outputs)
{
    m_outputsState.store(outputs);
    appendCommand(setOutputsCommand(outputs));
}

std::uint8_t ControlLink::OutputsState() const
{
    return m_outputsState.load();
}

int ControlLink::TakeResult(t_ftdi_data* element, QString* text)
{
    if (element == nullptr || text == nullptr)
        return RESULT_NONE;

    if (const std::int32_t error = m_linkError.exchange(kLinkNoError); error != kLinkNoError) {
        const bool pending = PendingCount() > 0;
        std::uint8_t commandInFlight = 0;
        {
            const std::lock_guard guard(m_lock);
            commandInFlight = m_inFlight.cmd;
        }
        if (QString message = linkErrorText(error, pending, commandInFlight); !message.isEmpty())
            *text = message;
        return RESULT_ERROR;
    }

    t_ftdi_data answer;
    {
        const std::lock_guard guard(m_lock);
        if (m_resultQueue.empty())
            return RESULT_NONE;
        answer = m_resultQueue.front();
        m_resultQueue.pop_front();
    }
    switch (answer.cmd) {
    case CMD_GET_KEY: *text = QStringLiteral("Получен код ключа IButton"); break;
    case CMD_SET_OUTPUTS: {
        const std::uint8_t outputs = OutputsState();
        *text = QStringLiteral("Установлено значение выходов: ")
                + BytesToHexText(std::span(&outputs, 1));
        break;
    }
    case ANS_ERROR:
        // The device refused a command: whatever was queued behind it is no longer wanted.
        ResetLink();
        *text = QStringLiteral("Ошибка: ") + deviceErrorText(answer.data[0]);
        break;
    default: break;
    }
    *element = answer;
    return answer.cmd == ANS_ERROR ? RESULT_ERROR : answer.cmd;
}

void ControlLink::runLinkLoop()
{
    while (m_running.load())
        runLinkStep();
    closeCable();
}

void ControlLink::runLinkStep()
{
    if (!m_running.load() || (isCableOpen() && m_openedSession != m_session.load())) {
        closeCable();
        return;
    }
    if (!isCableOpen())
        openingAttempt();
    else
        exchangePass();
}

void ControlLink::openingAttempt()
{
    const unsigned session = m_session.load();
    const OpenResult result = openControlCable(m_driver, m_deviceList, m_handle);
    if (result == OPEN_OK) {
        m_openedSession = session;
        return;
    }
    m_linkError.store(static_cast<std::int32_t>(result));
    for (int step = 0; step < kOpenRetrySteps && m_running.load(); ++step)
        m_clock.sleepMs(kOpenRetryStepMs);
}

void ControlLink::exchangePass()
{
    if (m_linkError.load() != kLinkNoError) {
        // Traffic waits until the window has taken the error.
        m_clock.sleepMs(kErrorPauseMs);
        return;
    }
    Flight flight;
    {
        const std::lock_guard guard(m_lock);
        flight = {m_inFlight.timeout_ms, m_resetCount};
    }
    const std::uint32_t sent = m_sentAt.load();
    if (sent == 0 || tick() - sent > flight.timeoutMs) {
        if (sent != 0 && !retryOrGiveUp(flight))
            return;
        if (!sendNextCommand(flight))
            return;
    }

    const ReceivedAnswer received = receiveAnswer(m_driver, m_handle, m_running, m_receiveBuffer);
    if (received.status != FtOk) {
        m_linkError.store(static_cast<std::int32_t>(received.status));
        return;
    }
    if (received.count > 0) {
        takeAnswer(received.count);
        return;
    }
    waitForInput(flight.timeoutMs);
}

// The command in flight went unanswered: back to the front of the queue while it has attempts
// left, otherwise the window is told.
bool ControlLink::retryOrGiveUp(const Flight& flight)
{
    const std::lock_guard guard(m_lock);
    if (m_resetCount != flight.resetCount)
        return false;  // reset meanwhile: the command is gone, and so is the wait
    if (m_inFlight.attempts > 0) {
        m_commandQueue.push_front(m_inFlight);
        return true;
    }
    m_sentAt.store(0);
    m_linkError.store(LINK_TIMEOUT);
    return false;
}

bool ControlLink::sendNextCommand(Flight& flight)
{
    std::vector<std::uint8_t> packet;
    std::uint64_t resetCount = 0;
    {
        const std::lock_guard guard(m_lock);
        if (m_commandQueue.empty())
            return true;
        m_inFlight = m_commandQueue.front();
        m_commandQueue.pop_front();
        if (m_inFlight.attempts > 0)
            --m_inFlight.attempts;
        packet = buildCommandPacket(m_inFlight);
        resetCount = m_resetCount;
        flight.timeoutMs = m_inFlight.timeout_ms;
    }
    std::uint32_t written = 0;  // a short write shows up as a missing answer
    const FtStatus status = m_driver.FT_Write(m_handle, packet.data(),
                                              static_cast<std::uint32_t>(packet.size()), written);
    if (status != FtOk) {
        m_linkError.store(static_cast<std::int32_t>(status));
        return false;
    }
    const std::lock_guard guard(m_lock);
    if (m_resetCount == resetCount)
        markSent(tick());
    return true;
}

void ControlLink::takeAnswer(std::size_t count)
{
    const std::optional<t_ftdi_data> answer = parseAnswer(std::span(m_receiveBuffer).first(count));
    if (!answer)
        return;
    if (answer->cmd == CMD_GET_STATE)
        m_outputsState.store(answer->data[0]);
    const std::lock_guard guard(m_lock);
    m_resultQueue.push_back(*answer);
    if (answer->cmd == m_inFlight.cmd || answer->cmd == ANS_ERROR)
        m_sentAt.store(0);
}

// Nothing has arrived: wait a little for the device instead of spinning, but never past the moment
// the command in flight times out.
void ControlLink::waitForInput(std::uint32_t timeoutMs)
{
    std::uint32_t waitMs = kIdlePollMs;
    if (const std::uint32_t sent = m_sentAt.load(); sent != 0) {
        const std::uint32_t elapsed = tick() - sent;
        waitMs = elapsed > timeoutMs
                     ? 1
                     : std::clamp<std::uint32_t>(timeoutMs - elapsed + 1, 1, kAnswerPollMs);
    }
    m_clock.sleepMs(static_cast<int>(waitMs));
}

void ControlLink::closeCable()
{
    if (m_handle == FtHandle::None)
        return;
    m_driver.FT_Close(m_handle);
    m_handle = FtHandle::None;
}

std::uint32_t ControlLink::tick() const
{
    return static_cast<std::uint32_t>(m_clock.tickMs());
}

// 0 stands for "no answer awaited", so a send at tick 0 is taken as sent a millisecond later.
void ControlLink::markSent(std::uint32_t now)
{
    m_sentAt.store(now != 0 ? now : 1);
}

}  // namespace k5t
