#pragma once

#include "CliCommand.h"
#include "platform/D2xx.h"

#include <QString>

#include <memory>
#include <optional>

namespace k5t::cli {

// The cable a device command uses: the port named by --port, the cable named by --cable, or the
// one FTDI cable attached. With several attached and none named, their serials are printed and the
// user is asked for --cable (a UsageError).
struct ChosenCable {
    std::unique_ptr<D2xx> driver;
    QString cableSerial;  // empty: the first listed device, as the link opens it
};

[[nodiscard]] ChosenCable chooseCable(const CliContext& context);

}  // namespace k5t::cli
