#pragma once

#include "FtdiData.h"
#include "link/CableOpening.h"
#include "platform/Clock.h"
#include "platform/D2xx.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

namespace k5t {

// The control link without its thread: the queues the window fills and empties, and the link loop
// that a worker thread (FTDI_OstvanCtrl) runs, step by step, against the cable. Tests drive the
// steps themselves in virtual time.
//
// The window's operations run on the user-interface thread; runLinkStep/runLinkLoop run on one
// worker thread. The queues, inFlight and the reset count are guarded by one lock that is never
// held across a driver call; the scalars both threads touch are atomic.
class ControlLink {
public:
    ControlLink(D2xx& driver, Clock& clock);
    virtual ~ControlLink();
    ControlLink(const ControlLink&) = delete;
    ControlLink& operator=(const ControlLink&) = delete;

    // User-interface thread.
    void StartLink();
    void StopLink();
    [[nodiscard]] bool IsLinkRunning() const;
    void ResetLink();
    [[nodiscard]] int PendingCount();
    void RequestState();
    void RequestKey();
    void SetOutput(int bit, bool on);
    void SetSimSelect(bool simTwo);
    // The whole outputs byte in one command, for callers that know every bit (the command line).
    void SetOutputs(std::uint8_t outputs);
    [[nodiscard]] std::uint8_t OutputsState() const;
    // RESULT_NONE, RESULT_ERROR or the code of the oldest answer, copied into element. text is
    // set only when there is something to log.
    [[nodiscard]] int TakeResult(t_ftdi_data* element, QString* text);

    // Worker thread. One step opens the cable, makes one exchange pass, or closes the cable once
    // the link has been stopped or restarted.
    void runLinkStep();
    // Steps while the link runs, then closes the cable.
    void runLinkLoop();
    [[nodiscard]] bool isCableOpen() const { return m_handle != FtHandle::None; }

protected:
    Clock& clock() { return m_clock; }
    // Called on the user-interface thread once StartLink has set the link running: a worker thread
    // that sleeps while the link is stopped wakes here.
    virtual void linkStarted() {}

private:
    struct Flight {
        std::uint32_t timeoutMs = 0;
        std::uint64_t resetCount = 0;
    };

    void appendCommand(const t_ftdi_data& command);
    void openingAttempt();
    void exchangePass();
    [[nodiscard]] bool retryOrGiveUp(const Flight& flight);
    [[nodiscard]] bool sendNextCommand(Flight& flight);
    void takeAnswer(std::size_t count);
    void waitForInput(std::uint32_t timeoutMs);
    void closeCable();
    [[nodiscard]] std::uint32_t tick() const;
    void markSent(std::uint32_t now);

    D2xx& m_driver;
    Clock& m_clock;

    // Worker thread only.
    DeviceList m_deviceList;
    FtHandle m_handle = FtHandle::None;
    unsigned m_openedSession = 0;
    std::vector<std::uint8_t> m_receiveBuffer;

    std::atomic<bool> m_running{false};
    std::atomic<unsigned> m_session{0};  // counts StartLink calls: a restart reopens the cable
    std::atomic<std::int32_t> m_linkError{0};
    std::atomic<std::uint32_t> m_sentAt{0};  // 0: no answer awaited
    std::atomic<std::uint8_t> m_outputsState{0};

    std::mutex m_lock;
    t_ftdi_data m_inFlight;
    std::deque<t_ftdi_data> m_commandQueue;
    std::deque<t_ftdi_data> m_resultQueue;
    // Counts ResetLink calls, so a pass that began before a reset does not act on the old command.
    std::uint64_t m_resetCount = 0;
};

}  // namespace k5t
