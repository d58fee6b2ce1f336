#include "DemoProgrammingCable.h"

#include "emulator/SampleDeviceImage.h"

namespace k5t {

namespace {
constexpr int kNewestGeneration = 2;
}

DemoProgrammingCable::DemoProgrammingCable(Clock& clock) : m_device(clock), m_cable(clock)
{
    m_device.setStoredImage(sampleDeviceImage(kNewestGeneration));
    m_cable.attach("K5TDEMO1", m_device, "K5T demo cable");
}

}  // namespace k5t
