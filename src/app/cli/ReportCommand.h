#pragma once

#include "CliCommand.h"

namespace k5t::cli {

// report ROW --out FILE.pdf: the commissioning report of the newest check recorded for the card,
// as the window's "Отчёт о проверке…" makes it. Exit 1 with a Russian message when there is none.
int reportCommand(CliContext& context);

// Drawing the report's chart needs a GUI application object (offscreen: nothing is shown).
[[nodiscard]] bool commandNeedsGui(int argc, char* argv[]);

}  // namespace k5t::cli
