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

// A failed open through a port named by --port says which port and what the system said, not
// that no FTDI cable was found; any other reason stays as it is.
[[nodiscard]] QString openFailureReason(const CliContext& context, const QString& reason);

}  // namespace k5t::cli
