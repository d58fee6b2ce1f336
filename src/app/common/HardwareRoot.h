#pragma once

#include "StartupOptions.h"

#include <functional>
#include <memory>

namespace k5t {

class Clock;
class D2xx;
class OneWire;
struct OneWireBackendChoice;

// The one place that decides which hardware stands behind the program's interfaces: the FTDI
// cables attached (or the one serial port named by --port) and the 1-Wire reader named by --w1, or
// under --demo the emulated device and reader. Windows and workers are handed the interfaces only.
// It is made before the windows and outlives them, so no worker is left talking to a released
// cable.
class HardwareRoot {
public:
    HardwareRoot(const StartupOptions& options, Clock& clock);
    ~HardwareRoot();
    HardwareRoot(const HardwareRoot&) = delete;
    HardwareRoot& operator=(const HardwareRoot&) = delete;

    // The main window's programming and reading jobs share this one; the control worker opens its
    // own cable, so no handle is shared between them.
    [[nodiscard]] D2xx& jobCable();
    [[nodiscard]] D2xx& controlCable();
    [[nodiscard]] OneWire& keyReader();
    // Holds the demo key to the emulated reader; empty outside the demo.
    [[nodiscard]] std::function<void()> demoKeyToucher() const;
    // Touches the demo key to the demo device's own reader, which the control window shows;
    // empty outside the demo.
    [[nodiscard]] std::function<void()> demoDeviceKeyToucher() const;
    // Opens both loops of the demo device (true) or puts them back at rest (false); empty
    // outside the demo.
    [[nodiscard]] std::function<void(bool alarm)> demoDeviceLoopsAlarm() const;

private:
    struct Backends;
    std::unique_ptr<Backends> m_backends;
};

// The PC's 1-Wire reader that `choice` names. HardwareRoot takes its reader from here, and so does
// `k5t-cli read-key`, which needs no other hardware.
[[nodiscard]] std::unique_ptr<OneWire> createKeyReader(const OneWireBackendChoice& choice);

}  // namespace k5t
