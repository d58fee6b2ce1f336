#include "ControlDemoCable.h"

#include "SampleDeviceImage.h"
#include "data/FirmwareGeneration.h"

namespace k5t {

ControlDemoCable::ControlDemoCable(Clock& clock)
    : m_control(clock), m_programming(clock), m_device(m_control, m_programming), m_cable(clock)
{
    m_control.setLoopOhms(1, 4700);
    m_control.setLoopOhms(2, 65535);  // an open loop, as on a bench with one loop wired
    m_programming.setStoredImage(sampleDeviceImage(generationNumber(kNewestGeneration)));
    m_cable.attach("K5TDEMO1", m_device, "K5T demo cable");
}

}  // namespace k5t
