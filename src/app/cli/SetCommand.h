#pragma once

#include "CliCommand.h"

// Changing fields of a card from a script, checked and saved as the editor does it.
namespace k5t::cli {

// ROW KEY=VALUE… [--revision N]
int setCommand(CliContext& context);

}  // namespace k5t::cli
