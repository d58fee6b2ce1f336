/*
 * Plays a 1-Wire key reader in memory: one thread can block in a read while others decide what
 * that read will see. Queued reports and a held key are shared under m_mutex, and m_changed wakes
 * the read when they change. Open1WirePort hands out a handle, Read1WireBlocking waits in
 * nextReport for a result, and StopAll1WireOperations ends such waits until the next successful
 * open.
 */
#include "OneWireEmulator.h"

#include "platform/OneWireIdentifier.h"

namespace k5t {

void EmulatedOneWire::setPortCount(std::int32_t ports)
{
    std::lock_guard lock(m_mutex);
    m_portCount = ports;
}

void EmulatedOneWire::setOpenFails(bool fails)
{
    std::lock_guard lock(m_mutex);
    m_openFails = fails;
}

void EmulatedOneWire::setOpenDenied(const QString& path)
{
    std::lock_guard lock(m_mutex);
    m_deniedPath = path;
}

QString EmulatedOneWire::deniedAccessPath() const
{
    std::lock_guard lock(m_mutex);
    return m_deniedPath;
}

// Reports queue up, so three touches made before a read serve three reads, in that order. The lock
// is released before notify so that a woken read can take it at once.
void EmulatedOneWire::touch(const OneWireId& identifier)
{
    {
        std::lock_guard lock(m_mutex);
        m_reports.push_back({kOneWireKeyRead, identifier});
    }
    notify();
}

void EmulatedOneWire::reportNoKey()
{
    {
        std::lock_guard lock(m_mutex);
        m_reports.push_back({kOneWireNoKey, {}});
    }
    notify();
}

void EmulatedOneWire::failRead(std::int32_t result)
{
    {
        std::lock_guard lock(m_mutex);
        m_reports.push_back({result, {}});
    }
    notify();
}

// The time runs from this call, not from the first read, and a new hold replaces the old one. The
// key stays out of m_reports, so queued reports are served first.
void EmulatedOneWire::holdKey(const OneWireId& identifier, std::chrono::milliseconds duration,
                              std::chrono::milliseconds repeat)
{
    {
        std::lock_guard lock(m_mutex);
        m_heldKey = identifier;
        m_heldUntil = SteadyClock::now() + duration;
        m_heldRepeat = repeat;
    }
    notify();
}

int EmulatedOneWire::readsStarted() const
{
    std::lock_guard lock(m_mutex);
    return m_readsStarted;
}

int EmulatedOneWire::readsFinished() const
{
    std::lock_guard lock(m_mutex);
    return m_readsFinished;
}

bool EmulatedOneWire::readPending() const
{
    std::lock_guard lock(m_mutex);
    return m_readsStarted > m_readsFinished;
}

int EmulatedOneWire::opens() const
{
    std::lock_guard lock(m_mutex);
    return m_opens;
}

int EmulatedOneWire::closes() const
{
    std::lock_guard lock(m_mutex);
    return m_closes;
}

int EmulatedOneWire::stopAllCalls() const
{
    std::lock_guard lock(m_mutex);
    return m_stopAllCalls;
}

int EmulatedOneWire::openPorts() const
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_openHandles.size());
}

std::int32_t EmulatedOneWire::Enum1WirePorts()
{
    std::lock_guard lock(m_mutex);
    return m_portCount;
}

std::int32_t EmulatedOneWire::Open1WirePort(std::int32_t portIndex)
{
    std::lock_guard lock(m_mutex);
    if (!m_deniedPath.isEmpty())
        return kOneWireAccessDenied;
    // The index is not compared with m_portCount. A refused or failed open leaves the counters and
    // the stopped state as they were.
    if (m_openFails || portIndex < 0)
        return -1;
    ++m_opens;
    m_stopped = false;
    // Handles count up from 0 and are not reused, so 0 is a valid handle and a closed one stays
    // unknown.
    const std::int32_t handle = m_nextHandle++;
    m_openHandles.insert(handle);
    return handle;
}

std::int32_t EmulatedOneWire::Read1WireBlocking(std::int32_t handle, OneWireId& identifier)
{
    std::unique_lock lock(m_mutex);
    if (!m_openHandles.contains(handle))
        return kOneWireBadHandle;
    ++m_readsStarted;
    const std::int32_t result = nextReport(lock, identifier);
    ++m_readsFinished;
    return result;
}

// Closing wakes no blocked read; StopAll1WireOperations does that.
std::int32_t EmulatedOneWire::Close1WirePort(std::int32_t handle)
{
    std::lock_guard lock(m_mutex);
    if (m_openHandles.erase(handle) == 0)
        return kOneWireBadHandle;
    ++m_closes;
    return 0;
}

std::int32_t EmulatedOneWire::StopAll1WireOperations()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopped = true;
        ++m_stopAllCalls;
    }
    notify();
    return 0;
}

bool EmulatedOneWire::keyHeld() const
{
    return SteadyClock::now() < m_heldUntil;
}

std::int32_t EmulatedOneWire::nextReport(std::unique_lock<std::mutex>& lock, OneWireId& identifier)
{
    for (;;) {
        // The wait releases m_mutex, which lets touch or a stop get in. A stop wins over queued
        // reports, which stay for reads after the next open.
        m_changed.wait(lock, [this] { return m_stopped || !m_reports.empty() || keyHeld(); });
        if (m_stopped)
            return kOneWireStopped;
        if (!m_reports.empty()) {
            const Report report = m_reports.front();
            m_reports.pop_front();
            identifier = report.identifier;
            return report.result;
        }
        // A held key is reported once per repeat, as a reader sees a key resting on it.
        const bool interrupted = m_changed.wait_for(
            lock, m_heldRepeat, [this] { return m_stopped || !m_reports.empty(); });
        // With a 250 ms hold and a 100 ms repeat, back-to-back reads return the key at about 100
        // and 200 ms; at 300 ms it is gone and the read blocks again. A stop or a queued report
        // cuts the pause short and is handled in the next round.
        if (!interrupted && keyHeld()) {
            identifier = m_heldKey;
            return kOneWireKeyRead;
        }
    }
}

void EmulatedOneWire::notify()
{
    m_changed.notify_all();
}

OneWireId demoKeyIdentifier()
{
    return makeOneWireIdentifier(0x01, 0x0000'1A2B'3C4DULL);
}

}  // namespace k5t
