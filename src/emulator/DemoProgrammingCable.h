#pragma once

#include "emulator/EmulatedD2xx.h"
#include "emulator/ProgrammingDevice.h"
#include "platform/Clock.h"

namespace k5t {

// The device the demo programs and reads back, in real time so that the progress shows: it
// starts with a sample configuration of the newest firmware and keeps whatever is written into it.
class DemoProgrammingCable {
public:
    explicit DemoProgrammingCable(Clock& clock);

    [[nodiscard]] D2xx& driver() { return m_cable; }

private:
    ProgrammingDevice m_device;
    EmulatedD2xx m_cable;
};

}  // namespace k5t
