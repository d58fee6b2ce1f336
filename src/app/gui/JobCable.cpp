/*
 * Chooses the emulated or the real cable from the startup options and hands callers that driver
 * wrapped in a SerializedD2xx.
 */
#include "JobCable.h"

#include "emulator/DemoProgrammingCable.h"
#include "platform/SerialD2xx.h"
#include "platform/SerializedD2xx.h"

namespace k5t {

JobCable::JobCable(const StartupOptions& options, Clock& clock)
{
    D2xx* driver = nullptr;
    if (options.demo) {
        m_demoCable = std::make_unique<DemoProgrammingCable>(clock);
        driver = &m_demoCable->driver();
    } else {
        m_serialCable = std::make_unique<SerialD2xx>(options.portPath);
        driver = m_serialCable.get();
    }
    // Declared last in the class, so it is destroyed before the driver it was built on.
    m_shared = std::make_unique<SerializedD2xx>(*driver);
}

JobCable::~JobCable() = default;

D2xx& JobCable::driver()
{
    return *m_shared;
}

}  // namespace k5t
