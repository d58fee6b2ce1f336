#pragma once

#include "data/ControlSession.h"

#include <QString>

namespace k5t {

// Whether a recorded check can stand behind a report: complete, or why not.
enum class CheckCompleteness {
    Complete,
    Unfinished,  // cut off: the program or the machine stopped during it
    Empty,       // the device never answered it
    Failed       // the link failed, or the device never confirmed a command
};

[[nodiscard]] CheckCompleteness checkCompleteness(const ControlSession& session);
// "прервана", "пустая: УОО не отвечало", "с ошибками связи или неподтверждёнными командами";
// empty for a complete one.
[[nodiscard]] QString checkCompletenessText(CheckCompleteness completeness);
// One line of the list to choose a check from: its number, when and how long, and the mark.
[[nodiscard]] QString checkChoiceLine(const ControlSession& session);

}  // namespace k5t
