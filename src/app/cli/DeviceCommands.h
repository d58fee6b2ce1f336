#pragma once

#include "CliCommand.h"

namespace k5t::cli {

int cablesCommand(CliContext& context);   // the FTDI cables attached
int programCommand(CliContext& context);  // writes a card into the device and stamps it
int readCommand(CliContext& context);     // reads the device's configuration and version back

}  // namespace k5t::cli
