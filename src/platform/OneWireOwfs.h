#pragma once

#include "OneWire.h"
#include "OneWireKeyArrivals.h"
#include "OneWireStopSignal.h"
#include "OwfsAccess.h"

#include <QString>

#include <map>
#include <memory>
#include <mutex>

namespace k5t {

class OwfsSession;

// The reader through OWFS (libowcapi): a USB adapter directly (`-u`), a serial DS2480B adapter
// (`-d /dev/ttyUSB0`), an `owserver` here or on another machine (`localhost:4304`), or OWFS's
// fake adapter for tests (`--fake 01.4D3C2B1A0000,81`). The arguments are OWFS's own.
//
// There is one reader port. Listing the port starts an OWFS session; it lasts until the last
// open port is closed, so each reading finds an adapter plugged in meanwhile. A read searches the
// bus now, through `/uncached/`, so what it lists is on the reader now; of the key families
// listed, the key that arrived last counts. Unlike the kernel's list nothing lingers, so a key
// already on the reader at the open counts at once.
class OwfsOneWire final : public OneWire {
public:
    explicit OwfsOneWire(QString arguments, OneWirePollTiming timing = {},
                         OwfsDevicePaths devicePaths = {});
    ~OwfsOneWire() override;

    [[nodiscard]] std::int32_t Enum1WirePorts() override;
    [[nodiscard]] std::int32_t Open1WirePort(std::int32_t portIndex) override;
    [[nodiscard]] std::int32_t Read1WireBlocking(std::int32_t handle,
                                                 OneWireId& identifier) override;
    std::int32_t Close1WirePort(std::int32_t handle) override;
    std::int32_t StopAll1WireOperations() override;
    [[nodiscard]] QString deniedAccessPath() const override;

private:
    enum class Search {
        Failed,
        NoKey,
        Key
    };

    [[nodiscard]] bool ensureSession();  // with m_mutex held
    [[nodiscard]] Search searchBus(std::int32_t handle, OneWireId& identifier);

    const QString m_arguments;
    const OwfsDevicePaths m_devicePaths;
    const OneWirePollTiming m_timing;
    OneWireStopSignal m_stop;

    mutable std::mutex m_mutex;  // guards everything below
    std::unique_ptr<OwfsSession> m_session;
    QString m_deniedPath;
    std::int32_t m_nextHandle = 0;
    std::map<std::int32_t, OneWireKeyArrivals> m_openPorts;
};

}  // namespace k5t
