#pragma once

#include "OneWire.h"
#include "OneWireKeyArrivals.h"
#include "OneWireStopSignal.h"

#include <QString>
#include <QStringList>

#include <map>
#include <mutex>
#include <optional>

namespace k5t {

// The reader through the Linux kernel's 1-Wire subsystem. Every bus master under the root
// (`w1_bus_master1`, ...) is a reader port; a key touched on a reader appears among that master's
// slaves (its `w1_master_slaves` list) as `FF-SSSSSSSSSSSS`: family code and 48-bit serial in hex,
// most significant digit first. The root is a constructor argument so that tests can point it at a
// small tree of their own.
//
// The list holds more than keys (a USB adapter's own ID chip, phantoms, fixed devices), and it
// lags: the kernel searches the bus every `timeout` seconds of module `wire` and drops a missing
// slave only after `slave_ttl` searches. So a read reports only key families, and of those the key
// that arrived last since the port was opened (OneWireKeyArrivals); a read polls the list for a
// while and reports "no key" when nothing turned up in that time.
class KernelOneWire final : public OneWire {
public:
    static QString defaultRoot();  // /sys/bus/w1/devices

    explicit KernelOneWire(QString root = defaultRoot(), OneWirePollTiming timing = {});

    [[nodiscard]] std::int32_t Enum1WirePorts() override;
    [[nodiscard]] std::int32_t Open1WirePort(std::int32_t portIndex) override;
    [[nodiscard]] std::int32_t Read1WireBlocking(std::int32_t handle,
                                                 OneWireId& identifier) override;
    std::int32_t Close1WirePort(std::int32_t handle) override;
    std::int32_t StopAll1WireOperations() override;
    [[nodiscard]] QString deniedAccessPath() const override;

private:
    struct Port {
        QString master;  // bus master directory name
        OneWireKeyArrivals arrivals;
    };

    [[nodiscard]] QStringList busMasters() const;
    [[nodiscard]] QString slaveListPath(const QString& master) const;
    [[nodiscard]] std::optional<QString> refusedPath(const QString& master) const;
    // The key slaves the master lists now; none when the list cannot be read (reader unplugged).
    [[nodiscard]] std::optional<QStringList> listedKeys(const QString& master) const;
    [[nodiscard]] std::int32_t pollPort(std::int32_t handle, OneWireId& identifier);
    [[nodiscard]] OneWireId identifierOf(const QString& slaveName) const;

    const QString m_root;
    const OneWirePollTiming m_timing;
    OneWireStopSignal m_stop;

    mutable std::mutex m_mutex;  // guards everything below
    QString m_deniedPath;
    std::int32_t m_nextHandle = 0;
    std::map<std::int32_t, Port> m_openPorts;
};

}  // namespace k5t
