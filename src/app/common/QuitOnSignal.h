#pragma once

#include <QObject>
#include <QSocketNotifier>

#include <functional>
#include <memory>

namespace k5t {

// Turns Ctrl+C (SIGINT), SIGTERM (the session ending, a service manager) and SIGHUP (the terminal
// closed) into an event of the loop: the handler only writes the signal's number into a socket
// pair, and the loop reads it like any other event and calls `leave` with it, which by default
// quits the loop. A program that has something to put right first (outputs to switch off) does it
// in `leave`, on its own thread, with nothing restricted as a handler is.
class QuitOnSignal final : public QObject {
public:
    using Leave = std::function<void(int signal)>;

    explicit QuitOnSignal(Leave leave = {});
    ~QuitOnSignal() override;
    QuitOnSignal(const QuitOnSignal&) = delete;
    QuitOnSignal& operator=(const QuitOnSignal&) = delete;

    [[nodiscard]] bool isInstalled() const { return m_notifier != nullptr; }
    // The signal that came, 0 while none has.
    [[nodiscard]] int received() const { return m_received; }

private:
    void arrived();

    Leave m_leave;
    std::unique_ptr<QSocketNotifier> m_notifier;
    int m_received = 0;
};

}  // namespace k5t
