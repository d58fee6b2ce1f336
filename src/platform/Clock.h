#pragma once

#include <QDateTime>

#include <atomic>
#include <cstdint>

namespace k5t {

// Time as the program sees it: the local date and time, a millisecond tick, and sleeps. Workers
// take it by reference so that tests run them in virtual time, where a 4-second limit passes in
// microseconds and never flakes.
class Clock {
public:
    virtual ~Clock() = default;
    [[nodiscard]] virtual QDateTime now() const = 0;
    // The same moment in UTC. Cheaper where no local time is needed: turning local time into UTC
    // asks the system's time zone each time.
    [[nodiscard]] virtual QDateTime nowUtc() const { return now().toUTC(); }
    [[nodiscard]] virtual std::int64_t tickMs() const = 0;
    virtual void sleepMs(int ms) = 0;
};

class RealClock final : public Clock {
public:
    [[nodiscard]] QDateTime now() const override;
    [[nodiscard]] QDateTime nowUtc() const override;
    [[nodiscard]] std::int64_t tickMs() const override;
    void sleepMs(int ms) override;
};

// Sleeping advances the time at once. Safe to share between threads.
class VirtualClock final : public Clock {
public:
    explicit VirtualClock(QDateTime start = QDateTime(QDate(2024, 1, 15), QTime(10, 0)));

    [[nodiscard]] QDateTime now() const override;
    [[nodiscard]] QDateTime nowUtc() const override;
    [[nodiscard]] std::int64_t tickMs() const override;
    void sleepMs(int ms) override;
    void advanceMs(std::int64_t ms);

private:
    const QDateTime m_start;
    const QDateTime m_startUtc;
    std::atomic<std::int64_t> m_elapsedMs{0};
};

}  // namespace k5t
