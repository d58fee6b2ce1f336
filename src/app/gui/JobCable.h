#pragma once

#include "app/common/StartupOptions.h"
#include "platform/Clock.h"
#include "platform/D2xx.h"

#include <memory>

namespace k5t {

class DemoProgrammingCable;
class SerializedD2xx;

// The cable the main window's programming and reading jobs talk through: the FTDI cables
// attached, the one serial port named on the command line, or in the demo an emulated device.
// The control window opens its own; no handle is shared.
class JobCable {
public:
    JobCable(const StartupOptions& options, Clock& clock);
    ~JobCable();
    JobCable(const JobCable&) = delete;
    JobCable& operator=(const JobCable&) = delete;

    [[nodiscard]] D2xx& driver();

private:
    std::unique_ptr<D2xx> m_serialCable;
    std::unique_ptr<DemoProgrammingCable> m_demoCable;
    std::unique_ptr<SerializedD2xx> m_shared;
};

}  // namespace k5t
