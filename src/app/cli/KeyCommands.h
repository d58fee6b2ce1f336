#pragma once

#include "CliCommand.h"

namespace k5t::cli {

int keysCommand(CliContext& context);  // the six key entries of a card, as the key table shows them
int readKeyCommand(
    CliContext& context);  // waits for a key on the PC's 1-Wire reader, prints its code

}  // namespace k5t::cli
