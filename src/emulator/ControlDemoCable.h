#pragma once

#include "ControlAndProgrammingDevice.h"
#include "ControlDevice.h"
#include "EmulatedD2xx.h"
#include "ProgrammingDevice.h"
#include "platform/Clock.h"

namespace k5t {

// The cable of `k5t --demo`: one emulated FTDI cable leading to one running device that answers
// the control link and, jumper or not, the programming protocol, in real time.
class ControlDemoCable {
public:
    explicit ControlDemoCable(Clock& clock);

    [[nodiscard]] D2xx& driver() { return m_cable; }
    [[nodiscard]] ControlDevice& control() { return m_control; }

private:
    ControlDevice m_control;
    ProgrammingDevice m_programming;
    ControlAndProgrammingDevice m_device;
    EmulatedD2xx m_cable;
};

}  // namespace k5t
