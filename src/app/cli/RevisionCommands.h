#pragma once

#include "CliCommand.h"

// The saved versions of a card: listing them and saving an earlier one again.
namespace k5t::cli {

int revisionsCommand(CliContext& context);  // one line per revision, oldest first
int revertCommand(CliContext& context);     // ROW REV: revision REV saved as the newest

}  // namespace k5t::cli
