#pragma once

#include "CliCommand.h"

namespace k5t::cli {

// Runs the control link as the control window does for --seconds (10 by default): the state once a
// second while nothing is pending, each log line as the window writes it, and after each state
// answer the loops, the SIM and the outputs byte. --set-outputs and --sim are applied once the
// first state answer is in.
int controlCommand(CliContext& context);

// --seconds, --set-outputs and --sim; --port is shared with the other device commands.
void addControlOptions(QCommandLineParser& parser);

}  // namespace k5t::cli
