#pragma once

#include "CliCommand.h"

// What the program keeps beside the card file: its backups, the journal of device work, and the
// comparison of a card with what a device holds.
namespace k5t::cli {

int backupsCommand(CliContext& context);
int restoreCommand(CliContext& context);
int historyCommand(CliContext& context);
int diffCommand(CliContext& context);

}  // namespace k5t::cli
