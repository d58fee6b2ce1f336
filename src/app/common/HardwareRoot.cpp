/*
 * Builds one of two sets of hardware in the constructor, emulated for the demo or real otherwise,
 * and then hands out references to it through the common interfaces. The demo functions look for
 * the emulated parts and return an empty function when there are none, so a caller has to test the
 * result before calling it. The references and the functions point into objects owned here and are
 * valid only while the HardwareRoot lives.
 */
#include "HardwareRoot.h"

#include "emulator/ControlDemoCable.h"
#include "emulator/DemoProgrammingCable.h"
#include "emulator/OneWireEmulator.h"
#include "platform/OneWireAutomatic.h"
#include "platform/OneWireKernel.h"
#include "platform/OneWireOwfs.h"
#include "platform/SerialD2xx.h"
#include "platform/SerializedD2xx.h"

#include <chrono>

namespace k5t {

namespace {

// Long enough for four confirmations 300 ms apart, as a hand resting the key on the reader.
constexpr std::chrono::milliseconds kDemoTouch{1500};

// A USB adapter of the DS2490 kind, the reader most people have.
const QString kOwfsOnUsb = QStringLiteral("-u");

}  // namespace

// Only the backends of the chosen mode exist; the others stay empty.
struct HardwareRoot::Backends {
    // Declaration order matters: members are destroyed in reverse, so the serialized wrapper goes
    // before the cable it was built on, whichever of the two that is.
    std::unique_ptr<SerialD2xx> serialJobCable;
    std::unique_ptr<DemoProgrammingCable> demoJobCable;
    std::unique_ptr<SerializedD2xx> jobCable;

    std::unique_ptr<SerialD2xx> serialControlCable;
    std::unique_ptr<ControlDemoCable> demoControlCable;
    // Owns nothing: it points at the serial control cable or at the driver inside the demo one.
    D2xx* controlCable = nullptr;

    std::unique_ptr<OneWire> keyReader;
    // The same object as `keyReader` under its emulator type, which holding a key needs. Null
    // outside the demo.
    EmulatedOneWire* demoReader = nullptr;
};

HardwareRoot::HardwareRoot(const StartupOptions& options, Clock& clock)
    : m_backends(std::make_unique<Backends>())
{
    Backends& b = *m_backends;
    if (options.demo) {
        b.demoJobCable = std::make_unique<DemoProgrammingCable>(clock);
        b.jobCable = std::make_unique<SerializedD2xx>(b.demoJobCable->driver());
        b.demoControlCable = std::make_unique<ControlDemoCable>(clock);
        b.controlCable = &b.demoControlCable->driver();
        auto reader = std::make_unique<EmulatedOneWire>();
        // Taken before the move below, which leaves `reader` null.
        b.demoReader = reader.get();
        b.keyReader = std::move(reader);
    } else {
        b.serialJobCable = std::make_unique<SerialD2xx>(options.portPath);
        b.jobCable = std::make_unique<SerializedD2xx>(*b.serialJobCable);
        b.serialControlCable = std::make_unique<SerialD2xx>(options.portPath);
        b.controlCable = b.serialControlCable.get();
        b.keyReader = createKeyReader(options.oneWire);
    }
}

// Defined here because Backends is complete only in this file, and unique_ptr needs the complete
// type to delete it.
HardwareRoot::~HardwareRoot() = default;

D2xx& HardwareRoot::jobCable()
{
    return *m_backends->jobCable;
}

D2xx& HardwareRoot::controlCable()
{
    return *m_backends->controlCable;
}

OneWire& HardwareRoot::keyReader()
{
    return *m_backends->keyReader;
}

std::function<void()> HardwareRoot::demoKeyToucher() const
{
    EmulatedOneWire* reader = m_backends->demoReader;
    if (!reader)
        return {};
    return [reader] { reader->holdKey(demoKeyIdentifier(), kDemoTouch); };
}

std::function<void()> HardwareRoot::demoDeviceKeyToucher() const
{
    ControlDemoCable* cable = m_backends->demoControlCable.get();
    if (!cable)
        return {};
    // Captures the address of the control inside the cable, not the HardwareRoot itself, so moving
    // this code elsewhere must keep the cable alive behind it.
    return [device = &cable->control()] { device->touchKey(demoKeyIdentifier()); };
}

std::function<void(bool)> HardwareRoot::demoDeviceLoopsAlarm() const
{
    ControlDemoCable* cable = m_backends->demoControlCable.get();
    if (!cable)
        return {};
    return [device = &cable->control()](bool alarm) {
        // An open loop reads as the most the device can tell; at rest, the usual end resistor.
        const std::uint16_t ohms = alarm ? 65535 : 4700;
        device->setLoopOhms(1, ohms);
        device->setLoopOhms(2, ohms);
    };
}

std::unique_ptr<OneWire> createKeyReader(const OneWireBackendChoice& choice)
{
    switch (choice.kind) {
    case OneWireBackendChoice::Kind::Kernel:
        // An empty argument means no folder was named, and the default root is used.
        return std::make_unique<KernelOneWire>(
            choice.argument.isEmpty() ? KernelOneWire::defaultRoot() : choice.argument);
    case OneWireBackendChoice::Kind::Owfs: return std::make_unique<OwfsOneWire>(choice.argument);
    // Leaves the switch for the return below, which also gives the function a result after the
    // last case.
    case OneWireBackendChoice::Kind::Automatic: break;
    }
    return std::make_unique<AutomaticOneWire>(std::make_unique<KernelOneWire>(),
                                              std::make_unique<OwfsOneWire>(kOwfsOnUsb));
}

}  // namespace k5t
