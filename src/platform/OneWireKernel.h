#pragma once

#include "OneWire.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>

namespace k5t {

// How long one read looks for a key: `pollsPerRead` looks, `pollInterval` apart.
struct KernelOneWireTiming {
    std::chrono::milliseconds pollInterval{50};
    int pollsPerRead = 10;
};

// The reader through the Linux kernel's 1-Wire subsystem. Every bus master under the root
// (`w1_bus_master1`, ...) is a reader port; a key touched on a reader appears among that master's
// slaves (its `w1_master_slaves` list) as `FF-SSSSSSSSSSSS`: family code and 48-bit serial in hex.
// The root is a constructor argument so that tests can point it at a small tree of their own.
//
// The kernel finds slaves by its own periodic bus search, so a read polls the master's slave list
// for a while and reports "no key" when nothing turned up in that time.
class KernelOneWire final : public OneWire {
public:
    static QString defaultRoot();  // /sys/bus/w1/devices

    explicit KernelOneWire(QString root = defaultRoot(), KernelOneWireTiming timing = {});

    [[nodiscard]] std::int32_t Enum1WirePorts() override;
    [[nodiscard]] std::int32_t Open1WirePort(std::int32_t portIndex) override;
    [[nodiscard]] std::int32_t Read1WireBlocking(std::int32_t handle,
                                                 OneWireId& identifier) override;
    std::int32_t Close1WirePort(std::int32_t handle) override;
    std::int32_t StopAll1WireOperations() override;

private:
    [[nodiscard]] QStringList busMasters() const;
    [[nodiscard]] std::optional<QString> masterOf(std::int32_t handle);
    [[nodiscard]] bool waitOnePoll();  // false when a stop came in while waiting
    [[nodiscard]] std::int32_t pollMaster(const QString& master, OneWireId& identifier) const;
    [[nodiscard]] OneWireId identifierOf(const QString& slaveName) const;

    const QString m_root;
    const KernelOneWireTiming m_timing;

    std::mutex m_mutex;  // guards everything below
    std::condition_variable m_stopSignal;
    bool m_stopped = false;
    std::int32_t m_nextHandle = 0;
    std::map<std::int32_t, QString> m_openPorts;  // handle -> bus master directory name
};

}  // namespace k5t
