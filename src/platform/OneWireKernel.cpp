/*
 * Reads touched keys by polling the slave lists that the Linux kernel keeps in sysfs. Opening a
 * port picks a bus master by index and remembers the keys already listed; each read then waits,
 * lists the keys again and reports the newest arrival. The mutex guards the open ports and the
 * denied path but is released while a read waits or reads files. Stopping goes through the
 * separate stop signal, which a successful open resets.
 */
#include "OneWireKernel.h"

#include "OneWireDeviceNames.h"
#include "OneWireKeyFamilies.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace k5t {

namespace {

const QString kMasterPrefix = QStringLiteral("w1_bus_master");

// Compared as a number so that `w1_bus_master10` sorts after `w1_bus_master2`; as text it would
// come before it.
int masterNumber(const QString& name)
{
    return name.mid(kMasterPrefix.size()).toInt();
}

bool isKeySlave(const QString& name)
{
    const std::optional<OneWireId> identifier = identifierFromKernelName(name);
    return identifier && isTouchMemoryKeyFamily((*identifier)[0]);
}

// Readable as far as this user's rights go; a path that is not there is no refusal.
bool refused(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() && !info.isReadable();
}

}  // namespace

QString KernelOneWire::defaultRoot()
{
    return QStringLiteral("/sys/bus/w1/devices");
}

KernelOneWire::KernelOneWire(QString root, OneWirePollTiming timing)
    : m_root(std::move(root)), m_timing(timing)
{}

std::int32_t KernelOneWire::Enum1WirePorts()
{
    return static_cast<std::int32_t>(busMasters().size());
}

std::int32_t KernelOneWire::Open1WirePort(std::int32_t portIndex)
{
    const QStringList masters = busMasters();
    const QString master =
        portIndex >= 0 && portIndex < masters.size() ? masters.at(portIndex) : QString();
    // Tested before the missing master, because an unreadable root also lists no masters and would
    // otherwise look like an absent reader.
    if (const std::optional<QString> path = refusedPath(master)) {
        std::lock_guard lock(m_mutex);
        m_deniedPath = *path;
        return kOneWireAccessDenied;
    }
    if (master.isEmpty())
        return -1;
    // What is listed now was touched before this reading began.
    Port port{master, OneWireKeyArrivals(listedKeys(master).value_or(QStringList()))};
    // Lifts an earlier stop, or every read on the new handle would end at once. A failed open
    // returns before this and leaves the stop in force.
    m_stop.reset();
    std::lock_guard lock(m_mutex);
    // Handles count up and are not given again after a close, so a stale one is reported as bad
    // instead of reaching a newer port.
    const std::int32_t handle = m_nextHandle++;
    m_openPorts.emplace(handle, std::move(port));
    return handle;
}

// Lasts for about pollsPerRead times pollInterval when no key turns up. The handle is checked
// before each wait, so a closed port is reported without a further delay.
std::int32_t KernelOneWire::Read1WireBlocking(std::int32_t handle, OneWireId& identifier)
{
    for (int poll = 0; poll < m_timing.pollsPerRead; ++poll) {
        {
            std::lock_guard lock(m_mutex);
            if (!m_openPorts.contains(handle))
                return kOneWireBadHandle;
        }
        if (!m_stop.wait(m_timing.pollInterval))
            return kOneWireStopped;
        // Anything but "no key" ends the read, so a single failure to read the list is already a
        // reader failure here.
        const std::int32_t result = pollPort(handle, identifier);
        if (result != kOneWireNoKey)
            return result;
    }
    return kOneWireNoKey;
}

std::int32_t KernelOneWire::Close1WirePort(std::int32_t handle)
{
    std::lock_guard lock(m_mutex);
    return m_openPorts.erase(handle) == 1 ? kOneWireKeyRead : kOneWireBadHandle;
}

// Does not take m_mutex, so a stop need not wait for a thread that holds it.
std::int32_t KernelOneWire::StopAll1WireOperations()
{
    m_stop.stop();
    return 0;
}

QString KernelOneWire::deniedAccessPath() const
{
    std::lock_guard lock(m_mutex);
    return m_deniedPath;
}

QStringList KernelOneWire::busMasters() const
{
    // Entries under /sys/bus are symbolic links to directories, which QDir::Dirs accepts.
    QStringList masters = QDir(m_root).entryList({kMasterPrefix + QLatin1Char('*')},
                                                 QDir::Dirs | QDir::NoDotAndDotDot);
    std::sort(masters.begin(), masters.end(),
              [](const QString& a, const QString& b) { return masterNumber(a) < masterNumber(b); });
    return masters;
}

QString KernelOneWire::slaveListPath(const QString& master) const
{
    return m_root + QLatin1Char('/') + master + QStringLiteral("/w1_master_slaves");
}

std::optional<QString> KernelOneWire::refusedPath(const QString& master) const
{
    if (refused(m_root))
        return m_root;
    // With no master for the index, only the root can have been refused.
    if (!master.isEmpty() && refused(slaveListPath(master)))
        return slaveListPath(master);
    return std::nullopt;
}

// An unreadable list gives none, while a readable list without keys gives an empty one; pollPort
// turns the first into a reader failure and the second into "no key".
std::optional<QStringList> KernelOneWire::listedKeys(const QString& master) const
{
    // The list is gone when the reader was unplugged: the kernel removes the master with it.
    QFile slaves(slaveListPath(master));
    if (!slaves.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Anything else in the list ("not found." when the bus is empty) is not a slave.
    QStringList keys;
    for (const QString& line : QString::fromLatin1(slaves.readAll()).split(QLatin1Char('\n'))) {
        // Lower case gives each key one spelling, both for comparing listings and for the slave's
        // directory name in identifierOf.
        const QString name = line.trimmed().toLower();
        if (isKeySlave(name))
            keys.append(name);
    }
    return keys;
}

std::int32_t KernelOneWire::pollPort(std::int32_t handle, OneWireId& identifier)
{
    std::unique_lock lock(m_mutex);
    const auto port = m_openPorts.find(handle);
    if (port == m_openPorts.end())
        return kOneWireBadHandle;
    // A copy, because the port may be closed and erased while the list is read without the lock.
    const QString master = port->second.master;
    lock.unlock();
    const std::optional<QStringList> keys = listedKeys(master);
    if (!keys)
        return kOneWireReaderFailure;
    lock.lock();
    // Looked up again: a close during the file read would have invalidated the earlier iterator.
    const auto stillOpen = m_openPorts.find(handle);
    if (stillOpen == m_openPorts.end())
        return kOneWireBadHandle;
    stillOpen->second.arrivals.see(*keys);
    const std::optional<QString> newest = stillOpen->second.arrivals.newest();
    lock.unlock();
    if (!newest)
        return kOneWireNoKey;
    identifier = identifierOf(*newest);
    return kOneWireKeyRead;
}

OneWireId KernelOneWire::identifierOf(const QString& slaveName) const
{
    // The kernel gives the bytes as the key sent them, check byte included, in the slave's `id`.
    QFile idFile(m_root + QLatin1Char('/') + slaveName + QStringLiteral("/id"));
    if (idFile.open(QIODevice::ReadOnly)) {
        // Asks for one byte more than an identifier has, so a longer file fails the size test
        // instead of being cut to fit.
        const QByteArray bytes = idFile.read(9);
        if (bytes.size() == static_cast<qsizetype>(sizeof(OneWireId))) {
            OneWireId identifier{};
            std::copy(bytes.begin(), bytes.end(), identifier.begin());
            return identifier;
        }
    }
    // Used when `id` cannot be read, for instance because the slave has just gone; the check byte
    // is then computed from the name.
    return identifierFromKernelName(slaveName).value_or(OneWireId{});
}

}  // namespace k5t
