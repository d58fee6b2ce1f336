#pragma once

#include "data/Card.h"
#include "data/ReadBack.h"
#include "link/JobOutcome.h"

#include <QByteArray>
#include <QString>
#include <QThread>

#include <atomic>
#include <functional>
#include <mutex>

namespace k5t {

class Clock;
class D2xx;

// What a device job found; read once the thread has finished.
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

// One read or write of the device on a thread of its own, so that the window that started it
// stays alive while the device is slow or silent. The job is made and destroyed on that thread,
// which the serial cable it opens belongs to. `finished()` comes when the result is ready.
class DeviceJobThread final : public QThread {
    Q_OBJECT
public:
    enum class Kind {
        Read,
        Write
    };

    DeviceJobThread(Kind kind, D2xx& driver, Clock& clock, QString cableSerial, Card card = {},
                    QObject* parent = nullptr);
    ~DeviceJobThread() override;  // stops the job and waits for it

    [[nodiscard]] Kind kind() const { return m_kind; }
    // Safe at any moment from any thread; a write whose end frame is out ends as the device says.
    void stop();
    // The device has answered the knock; from any thread.
    [[nodiscard]] bool deviceAnswered() const;
    // Valid once finished() has come.
    [[nodiscard]] const DeviceJobResult& result() const { return m_result; }

protected:
    void run() override;

private:
    template <typename Job>
    JobOutcome runHeld(Job& job);

    const Kind m_kind;
    D2xx& m_driver;
    Clock& m_clock;
    const QString m_cableSerial;
    const Card m_card;
    DeviceJobResult m_result;
    mutable std::mutex m_jobMutex;
    std::function<void()> m_stopJob;  // set while the job lives
    std::function<bool()> m_jobAnswered;
    std::atomic<bool> m_stopAsked{false};
    bool m_answered = false;  // kept when the job has gone
};

}  // namespace k5t
