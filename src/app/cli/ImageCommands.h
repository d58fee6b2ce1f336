#pragma once

#include "CliCommand.h"

namespace k5t::cli {

int imageCommand(CliContext& context);   // a card's device image, raw, to a file
int decodeCommand(CliContext& context);  // an image read from a device, checked and decoded

}  // namespace k5t::cli
