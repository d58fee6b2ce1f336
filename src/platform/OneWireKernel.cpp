#include "OneWireKernel.h"

#include "OneWireIdentifier.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>

namespace k5t {

namespace {

const QString kMasterPrefix = QStringLiteral("w1_bus_master");

int masterNumber(const QString& name)
{
    return name.mid(kMasterPrefix.size()).toInt();
}

// "01-0000163a2b4c": family code, a dash and the 48-bit serial, as the kernel names a slave.
const QRegularExpression& slaveNamePattern()
{
    static const QRegularExpression pattern(QStringLiteral("^([0-9a-fA-F]{2})-([0-9a-fA-F]{12})$"));
    return pattern;
}

}  // namespace

QString KernelOneWire::defaultRoot()
{
    return QStringLiteral("/sys/bus/w1/devices");
}

KernelOneWire::KernelOneWire(QString root, KernelOneWireTiming timing) : m_root(std::move(root)), m_timing(timing)
{
}

std::int32_t KernelOneWire::Enum1WirePorts()
{
    return static_cast<std::int32_t>(busMasters().size());
}

std::int32_t KernelOneWire::Open1WirePort(std::int32_t portIndex)
{
    const QStringList masters = busMasters();
    if (portIndex < 0 || portIndex >= masters.size())
        return -1;
    std::lock_guard lock(m_mutex);
    m_stopped = false;
    const std::int32_t handle = m_nextHandle++;
    m_openPorts[handle] = masters.at(portIndex);
    return handle;
}

std::int32_t KernelOneWire::Read1WireBlocking(std::int32_t handle, OneWireId& identifier)
{
    const std::optional<QString> master = masterOf(handle);
    if (!master)
        return kOneWireBadHandle;
    for (int poll = 0; poll < m_timing.pollsPerRead; ++poll) {
        // Waiting before each look keeps a key that stays on the reader from being reported in a
        // tight loop.
        if (!waitOnePoll())
            return kOneWireStopped;
        const std::int32_t result = pollMaster(*master, identifier);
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

std::int32_t KernelOneWire::StopAll1WireOperations()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopped = true;
    }
    m_stopSignal.notify_all();
    return 0;
}

QStringList KernelOneWire::busMasters() const
{
    QStringList masters =
        QDir(m_root).entryList({kMasterPrefix + QLatin1Char('*')}, QDir::Dirs | QDir::NoDotAndDotDot);
    std::sort(masters.begin(), masters.end(), [](const QString& a, const QString& b) {
        return masterNumber(a) < masterNumber(b);
    });
    return masters;
}

std::optional<QString> KernelOneWire::masterOf(std::int32_t handle)
{
    std::lock_guard lock(m_mutex);
    const auto port = m_openPorts.find(handle);
    if (port == m_openPorts.end())
        return std::nullopt;
    return port->second;
}

bool KernelOneWire::waitOnePoll()
{
    std::unique_lock lock(m_mutex);
    return !m_stopSignal.wait_for(lock, m_timing.pollInterval, [this] { return m_stopped; });
}

std::int32_t KernelOneWire::pollMaster(const QString& master, OneWireId& identifier) const
{
    // The list is gone when the reader was unplugged: the kernel removes the master with it.
    QFile slaves(m_root + QLatin1Char('/') + master + QStringLiteral("/w1_master_slaves"));
    if (!slaves.open(QIODevice::ReadOnly))
        return kOneWireReaderFailure;
    // Anything else in the list ("not found." when the bus is empty) is not a slave.
    const QStringList lines = QString::fromLatin1(slaves.readAll()).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        const QString name = line.trimmed();
        if (slaveNamePattern().match(name).hasMatch()) {
            identifier = identifierOf(name);
            return kOneWireKeyRead;
        }
    }
    return kOneWireNoKey;
}

OneWireId KernelOneWire::identifierOf(const QString& slaveName) const
{
    // The kernel gives the bytes as the key sent them, check byte included, in the slave's `id`.
    QFile idFile(m_root + QLatin1Char('/') + slaveName + QStringLiteral("/id"));
    if (idFile.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = idFile.read(9);
        if (bytes.size() == static_cast<qsizetype>(sizeof(OneWireId))) {
            OneWireId identifier{};
            std::copy(bytes.begin(), bytes.end(), identifier.begin());
            return identifier;
        }
    }
    const auto match = slaveNamePattern().match(slaveName);
    const auto family = static_cast<std::uint8_t>(match.captured(1).toUInt(nullptr, 16));
    return makeOneWireIdentifier(family, match.captured(2).toULongLong(nullptr, 16));
}

}  // namespace k5t
