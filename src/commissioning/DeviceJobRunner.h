#pragma once

#include "data/Card.h"
#include "data/ReadBack.h"
#include "link/JobOutcome.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace k5t {

class Clock;
class D2xx;

// What a device job found; handed over once its thread has been joined.
struct DeviceJobResult {
    JobOutcome outcome;
    // A read:
    ReadBackRecord record{};
    int firmwareGeneration = kInitialReadBackGeneration;
    QString versionText;
    QByteArray received;  // the bytes as the device sent them
    // A write:
    std::uint16_t imageCrc = 0;
    QByteArray image;
};

// Runs one read or write of the device at a time on a thread of its own, so that whoever started
// it (the window, the terminal) stays alive while the device is slow or silent. The job, and with
// it the cable's port, is made and destroyed on that thread. Its result is handed over only after
// the thread has been joined: nothing of the job is touched while the thread may still run, and the
// cable is free once the result is in hand. ended() comes on the owner's thread when the job has
// run out; collect() then joins the thread and gives the result. The thread is a QThread, as the
// serial port's notifiers need; its end is also announced through an atomic of our own, so that
// the hand-over is seen by tools that do not see inside Qt.
class DeviceJobRunner final : public QObject {
    Q_OBJECT
public:
    enum class Kind {
        Read,
        Write
    };

    explicit DeviceJobRunner(QObject* parent = nullptr);
    ~DeviceJobRunner() override;  // stops a job still running and joins its thread
    DeviceJobRunner(const DeviceJobRunner&) = delete;
    DeviceJobRunner& operator=(const DeviceJobRunner&) = delete;

    // Starts a job; a job before it must have been collected.
    void start(Kind kind, D2xx& driver, Clock& clock, QString cableSerial, Card card = {});
    // A job has been started and not yet collected.
    [[nodiscard]] bool busy() const { return m_thread != nullptr; }
    [[nodiscard]] Kind kind() const { return m_kind; }
    // Safe at any moment from any thread; a write whose end frame is out ends as the device says.
    void stop();
    // The device has answered the knock; from any thread.
    [[nodiscard]] bool deviceAnswered() const;
    // Joins the job's thread, then hands over what it found. Call stop() first to cut it short.
    [[nodiscard]] DeviceJobResult collect();

signals:
    // The job has run out; collect() will not wait for long.
    void ended();

private:
    template <typename Job>
    JobOutcome runHeld(Job& job);
    void run(D2xx& driver, Clock& clock, const QString& cableSerial, const Card& card);

    Kind m_kind = Kind::Read;
    std::unique_ptr<QThread> m_thread;
    std::atomic<bool> m_ran{false};  // stored last on the job's thread, read after the join
    std::uint64_t m_jobNumber = 0;   // an ended() posted for an earlier job is let go
    DeviceJobResult m_result;        // written by the job's thread only, read after the join
    mutable std::mutex m_jobMutex;
    std::function<void()> m_stopJob;  // set while the job lives
    std::function<bool()> m_jobAnswered;
    std::atomic<bool> m_stopAsked{false};
    bool m_answered = false;  // kept when the job has gone
};

}  // namespace k5t
