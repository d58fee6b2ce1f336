/*
 * Reads touched keys by searching the bus through an OWFS session. Listing or opening starts the
 * session if there is none, all open ports share it, and closing the last port ends it. Each port
 * keeps its own record of arrivals. The mutex guards the session and the ports, while the stop
 * signal works without it.
 */
#include "OneWireOwfs.h"

#include "OneWireDeviceNames.h"
#include "OneWireKeyFamilies.h"
#include "OwfsSession.h"

#include <QList>

namespace k5t {

namespace {

// "01.4D3C2B1A0000/,81.4AEC29CDBAAB/,bus.0/,settings/,...": the devices found, then OWFS's own
// directories.
QStringList keysInListing(const QByteArray& listing)
{
    QStringList keys;
    for (const QByteArray& entry : listing.split(',')) {
        const QString name =
            QString::fromLatin1(entry.trimmed()).remove(QLatin1Char('/')).toUpper();
        // `bus.0/` becomes `BUS.0` and matches no device name; an `81.` entry matches, but its
        // family is no key.
        const std::optional<OneWireId> identifier = identifierFromOwfsName(name);
        if (identifier && isTouchMemoryKeyFamily((*identifier)[0]))
            keys.append(name);
    }
    return keys;
}

}  // namespace

OwfsOneWire::OwfsOneWire(QString arguments, OneWirePollTiming timing, OwfsDevicePaths devicePaths)
    : m_arguments(std::move(arguments)), m_devicePaths(std::move(devicePaths)), m_timing(timing)
{}

// Defined here, where OwfsSession.h makes the session's type complete for its deletion.
OwfsOneWire::~OwfsOneWire() = default;

std::int32_t OwfsOneWire::Enum1WirePorts()
{
    std::lock_guard lock(m_mutex);
    return ensureSession() ? 1 : 0;
}

std::int32_t OwfsOneWire::Open1WirePort(std::int32_t portIndex)
{
    std::lock_guard lock(m_mutex);
    // OWFS is offered as one port, whatever the number of adapters.
    if (portIndex != 0)
        return -1;
    if (!ensureSession()) {
        // Asked only after the start failed. An empty answer also clears a path left from an
        // earlier refusal.
        m_deniedPath = owfsRefusedNode(m_arguments, m_devicePaths).value_or(QString());
        return m_deniedPath.isEmpty() ? -1 : kOneWireAccessDenied;
    }
    m_stop.reset();
    const std::int32_t handle = m_nextHandle++;
    // Starts with no keys marked as already listed, so a key lying on the reader at open counts at
    // the first search.
    m_openPorts.emplace(handle, OneWireKeyArrivals());
    return handle;
}

std::int32_t OwfsOneWire::Read1WireBlocking(std::int32_t handle, OneWireId& identifier)
{
    int failedSearches = 0;
    for (int poll = 0; poll < m_timing.pollsPerRead; ++poll) {
        {
            std::lock_guard lock(m_mutex);
            if (!m_openPorts.contains(handle))
                return kOneWireBadHandle;
        }
        if (!m_stop.wait(m_timing.pollInterval))
            return kOneWireStopped;
        switch (searchBus(handle, identifier)) {
        case Search::Key: return kOneWireKeyRead;
        // A failed search does not end the read. With ten polls, nine failures and one empty
        // search still give "no key"; ten failures give a reader failure.
        case Search::Failed: ++failedSearches; break;
        case Search::NoKey: break;
        }
    }
    // A search can fail now and then while a key is being touched; only a reader that fails every
    // search of a read is gone.
    return failedSearches == m_timing.pollsPerRead ? kOneWireReaderFailure : kOneWireNoKey;
}

std::int32_t OwfsOneWire::Close1WirePort(std::int32_t handle)
{
    std::lock_guard lock(m_mutex);
    if (m_openPorts.erase(handle) != 1)
        return kOneWireBadHandle;
    // The session goes with the last port, so the next listing or opening starts a new one.
    if (m_openPorts.empty())
        m_session.reset();
    return kOneWireKeyRead;
}

// Takes no lock, because a search holds m_mutex until OWFS has answered.
std::int32_t OwfsOneWire::StopAll1WireOperations()
{
    m_stop.stop();
    return 0;
}

QString OwfsOneWire::deniedAccessPath() const
{
    std::lock_guard lock(m_mutex);
    return m_deniedPath;
}

// The caller must hold m_mutex. A failed start leaves m_session null, so the next call tries
// again.
bool OwfsOneWire::ensureSession()
{
    if (!m_session)
        m_session = OwfsSession::start(m_arguments);
    return m_session != nullptr;
}

OwfsOneWire::Search OwfsOneWire::searchBus(std::int32_t handle, OneWireId& identifier)
{
    // Held through the whole search, so a close on another thread cannot end the session while it
    // is in use.
    std::lock_guard lock(m_mutex);
    const auto port = m_openPorts.find(handle);
    if (port == m_openPorts.end() || !m_session)
        return Search::Failed;
    // The `/uncached/` path makes OWFS bypass its cache, so the listing reflects the bus as it is
    // now.
    const std::optional<QByteArray> listing = m_session->get(QByteArrayLiteral("/uncached/"));
    if (!listing)
        return Search::Failed;
    port->second.see(keysInListing(*listing));
    const std::optional<QString> newest = port->second.newest();
    if (!newest)
        return Search::NoKey;
    identifier = identifierFromOwfsName(*newest).value_or(OneWireId{});
    return Search::Key;
}

}  // namespace k5t
