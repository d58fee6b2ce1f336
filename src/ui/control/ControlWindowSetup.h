#pragma once

#include "TForm4.h"
#include "platform/Clock.h"
#include "platform/D2xx.h"

#include <QString>

#include <memory>

class QWidget;

namespace k5t {

class ControlDemoCable;

// The control window as start-up creates it, with the cable its worker talks through: the FTDI
// cables attached (or the one serial port named on the command line), or the demo device.
struct ControlWindowSetup {
    ControlWindowSetup();
    ControlWindowSetup(ControlWindowSetup&&) noexcept;
    ControlWindowSetup& operator=(ControlWindowSetup&&) noexcept;
    ~ControlWindowSetup();  // the window, and with it the worker thread, goes before the cable

    std::unique_ptr<D2xx> serialCable;
    std::unique_ptr<ControlDemoCable> demoCable;
    std::unique_ptr<TForm4> form4;
};

[[nodiscard]] ControlWindowSetup createControlWindow(const QString& portPath, bool demo,
                                                     Clock& clock, QWidget* parent);

}  // namespace k5t
