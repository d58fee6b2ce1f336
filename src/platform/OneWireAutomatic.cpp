/*
 * Forwards 1-Wire calls to one of two readers it owns, choosing when the ports are listed, so a
 * handle must be closed before the next listing can move the choice to the other reader.
 */
#include "OneWireAutomatic.h"

namespace k5t {

AutomaticOneWire::AutomaticOneWire(std::unique_ptr<OneWire> kernel, std::unique_ptr<OneWire> owfs)
    : m_kernel(std::move(kernel)), m_owfs(std::move(owfs))
{}

std::int32_t AutomaticOneWire::Enum1WirePorts()
{
    const std::int32_t kernelPorts = m_kernel->Enum1WirePorts();
    {
        std::lock_guard lock(m_mutex);
        m_useKernel = kernelPorts >= 1;
    }
    return kernelPorts >= 1 ? kernelPorts : m_owfs->Enum1WirePorts();
}

std::int32_t AutomaticOneWire::Open1WirePort(std::int32_t portIndex)
{
    return chosen().Open1WirePort(portIndex);
}

std::int32_t AutomaticOneWire::Read1WireBlocking(std::int32_t handle, OneWireId& identifier)
{
    return chosen().Read1WireBlocking(handle, identifier);
}

std::int32_t AutomaticOneWire::Close1WirePort(std::int32_t handle)
{
    return chosen().Close1WirePort(handle);
}

// Both readers are stopped, so a pending read ends whichever of them it blocks in.
std::int32_t AutomaticOneWire::StopAll1WireOperations()
{
    m_kernel->StopAll1WireOperations();
    return m_owfs->StopAll1WireOperations();
}

QString AutomaticOneWire::deniedAccessPath() const
{
    return chosen().deniedAccessPath();
}

// The lock covers only the look at the flag, so a blocking read does not hold it; the readers live
// as long as this object.
OneWire& AutomaticOneWire::chosen() const
{
    std::lock_guard lock(m_mutex);
    return m_useKernel ? *m_kernel : *m_owfs;
}

}  // namespace k5t
