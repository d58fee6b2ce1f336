#pragma once

#include "platform/OneWire.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>

namespace k5t {

// A 1-Wire reader in process. A test (or the demo) decides what each read reports: a key touched
// once, a key held on the reader for a while, "no key", or a failure. With nothing to report a read
// blocks, as the real reader's does, until something is touched or the reader is stopped.
class EmulatedOneWire final : public OneWire {
public:
    EmulatedOneWire() = default;

    // --- what the reader is and what it will report
    // What Enum1WirePorts reports; the open answers on its own, as the library's may when it
    // miscounts, so "no reader" is both: no ports and an open that fails.
    void setPortCount(std::int32_t ports);
    void setOpenFails(bool fails);
    // The reader is there, but the open is refused for lack of rights to `path`.
    void setOpenDenied(const QString& path);
    void touch(const OneWireId& identifier);  // the next read reports this key
    void reportNoKey();                       // the next read reports "no key this time"
    void failRead(std::int32_t result = kOneWireReaderFailure);
    // The key stays on the reader: reads report it every `repeat` until `duration` has passed.
    void holdKey(const OneWireId& identifier, std::chrono::milliseconds duration,
                 std::chrono::milliseconds repeat = std::chrono::milliseconds(100));

    // --- what the program did with it
    [[nodiscard]] int readsStarted() const;
    [[nodiscard]] int readsFinished() const;
    [[nodiscard]] bool readPending() const;
    [[nodiscard]] int opens() const;
    [[nodiscard]] int closes() const;
    [[nodiscard]] int stopAllCalls() const;
    [[nodiscard]] int openPorts() const;

    [[nodiscard]] std::int32_t Enum1WirePorts() override;
    [[nodiscard]] std::int32_t Open1WirePort(std::int32_t portIndex) override;
    [[nodiscard]] std::int32_t Read1WireBlocking(std::int32_t handle,
                                                 OneWireId& identifier) override;
    std::int32_t Close1WirePort(std::int32_t handle) override;
    std::int32_t StopAll1WireOperations() override;
    [[nodiscard]] QString deniedAccessPath() const override;

private:
    struct Report {
        std::int32_t result = kOneWireKeyRead;
        OneWireId identifier{};
    };
    using SteadyClock = std::chrono::steady_clock;

    [[nodiscard]] bool keyHeld() const;  // with m_mutex held
    [[nodiscard]] std::int32_t nextReport(std::unique_lock<std::mutex>& lock,
                                          OneWireId& identifier);
    void notify();

    mutable std::mutex m_mutex;  // guards everything below
    std::condition_variable m_changed;
    std::int32_t m_portCount = 1;
    bool m_openFails = false;
    QString m_deniedPath;
    bool m_stopped = false;
    std::deque<Report> m_reports;
    OneWireId m_heldKey{};
    SteadyClock::time_point m_heldUntil{};
    std::chrono::milliseconds m_heldRepeat{100};
    std::set<std::int32_t> m_openHandles;
    std::int32_t m_nextHandle = 0;
    int m_readsStarted = 0;
    int m_readsFinished = 0;
    int m_opens = 0;
    int m_closes = 0;
    int m_stopAllCalls = 0;
};

// The key the demo lets the user touch: family 01 (a DS1990A), a fixed serial, its CRC-8.
[[nodiscard]] OneWireId demoKeyIdentifier();

}  // namespace k5t
