#pragma once

#include "OneWire.h"

#include <memory>
#include <mutex>

namespace k5t {

// The reader when none was named: the kernel's w1 subsystem when it has a bus master, else OWFS on
// USB. The choice is made again each time the ports are listed, because a USB adapter plugged in
// after the program started brings the kernel's master with it (and then OWFS could not have it).
class AutomaticOneWire final : public OneWire {
public:
    AutomaticOneWire(std::unique_ptr<OneWire> kernel, std::unique_ptr<OneWire> owfs);

    [[nodiscard]] std::int32_t Enum1WirePorts() override;
    [[nodiscard]] std::int32_t Open1WirePort(std::int32_t portIndex) override;
    [[nodiscard]] std::int32_t Read1WireBlocking(std::int32_t handle,
                                                 OneWireId& identifier) override;
    std::int32_t Close1WirePort(std::int32_t handle) override;
    std::int32_t StopAll1WireOperations() override;
    [[nodiscard]] QString deniedAccessPath() const override;

private:
    [[nodiscard]] OneWire& chosen() const;

    const std::unique_ptr<OneWire> m_kernel;
    const std::unique_ptr<OneWire> m_owfs;
    mutable std::mutex m_mutex;  // guards m_useKernel
    bool m_useKernel = true;
};

}  // namespace k5t
