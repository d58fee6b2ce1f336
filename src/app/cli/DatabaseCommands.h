#pragma once

#include "CliCommand.h"

namespace k5t::cli {

int listCommand(CliContext& context);  // one tab-separated line per used slot
int showCommand(CliContext& context);  // one card as JSON

}  // namespace k5t::cli
