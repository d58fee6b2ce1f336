/*
 * Builds the control window together with the one cable it uses, demo or serial, and returns both
 * in a single owner.
 */
#include "ControlWindowSetup.h"

#include "emulator/ControlDemoCable.h"
#include "platform/SerialD2xx.h"

namespace k5t {

// These are defined here because destroying the unique_ptr needs the complete ControlDemoCable,
// which the header only declares.
ControlWindowSetup::ControlWindowSetup() = default;
ControlWindowSetup::ControlWindowSetup(ControlWindowSetup&&) noexcept = default;
ControlWindowSetup& ControlWindowSetup::operator=(ControlWindowSetup&&) noexcept = default;

ControlWindowSetup::~ControlWindowSetup()
{
    form4.reset();
}

ControlWindowSetup createControlWindow(const QString& portPath, bool demo, Clock& clock,
                                       QWidget* parent)
{
    ControlWindowSetup setup;
    D2xx* cable = nullptr;
    if (demo) {
        setup.demoCable = std::make_unique<ControlDemoCable>(clock);
        cable = &setup.demoCable->driver();
    } else {
        setup.serialCable = std::make_unique<SerialD2xx>(portPath);
        cable = setup.serialCable.get();
    }
    // The cable lives on the heap, so the window's reference to it stays good when setup is moved.
    setup.form4 = std::make_unique<TForm4>(*cable, clock, parent);
    return setup;
}

}  // namespace k5t
