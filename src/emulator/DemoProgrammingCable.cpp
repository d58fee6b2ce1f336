/*
 * Gives the demo an emulated cable with one programming device on it, already loaded with a sample
 * image.
 */
#include "DemoProgrammingCable.h"

#include "data/FirmwareGeneration.h"
#include "emulator/SampleDeviceImage.h"

namespace k5t {

DemoProgrammingCable::DemoProgrammingCable(Clock& clock) : m_device(clock), m_cable(clock)
{
    m_device.setStoredImage(sampleDeviceImage(generationNumber(kNewestGeneration)));
    m_cable.attach("K5TDEMO1", m_device, "K5T demo cable");
}

}  // namespace k5t
