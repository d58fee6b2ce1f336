#pragma once

#include "CliCommand.h"

namespace k5t::cli {

// `commission ROW [--port P | --cable S] [--out REPORT.pdf] [--seconds N] [--yes]`: the guided
// commissioning of the card in ROW, step by step, with prompts for the walk test.
int commissionCommand(CliContext& context);

}  // namespace k5t::cli
