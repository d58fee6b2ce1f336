#pragma once

#include "data/Card.h"
#include "data/ControlSession.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// The figures a commissioning report states, worked out from a recorded check and its card.
namespace k5t {

struct LoopFigures {
    std::uint16_t last = 0;
    std::uint16_t lowest = 0;
    std::uint16_t highest = 0;
};

// How often one output was commanded on (or off) during the check, and how often confirmed.
struct SwitchCount {
    int commanded = 0;
    int confirmed = 0;
};

struct OutputFigures {
    int bit = 0;
    SwitchCount on;
    SwitchCount off;
    InstallerAnswer answer = InstallerAnswer::None;  // the latest given while it was held on
};

struct BoundKeyFigures {
    int subscriber = 0;
    KeyCode code{};
    bool seen = false;
};

struct StrangerKeyFigures {
    KeyCode code{};
    int timesSeen = 0;
};

struct LinkFigures {
    int answers = 0;
    int timeouts = 0;
    int errors = 0;
};

// Both loops, or nothing when no state answer came.
[[nodiscard]] std::optional<std::array<LoopFigures, kLoopCount>> loopFigures(
    const ControlSession& session);
// The five outputs and the SIM switch, in the control window's order, only those commanded.
[[nodiscard]] std::vector<OutputFigures> outputFigures(const ControlSession& session);
[[nodiscard]] bool simSeen(const ControlSession& session, int sim);
// A state answer showed SIM 1 again after SIM 2.
[[nodiscard]] bool simOneSeenAfterSimTwo(const ControlSession& session);
// Every key installed on the card, in the card's order, marked seen or not.
[[nodiscard]] std::vector<BoundKeyFigures> boundKeyFigures(const Card& card,
                                                           const ControlSession& session);
// Keys seen that the card does not hold, in the order first seen.
[[nodiscard]] std::vector<StrangerKeyFigures> strangerKeyFigures(const ControlSession& session);
[[nodiscard]] LinkFigures linkFigures(const ControlSession& session);

}  // namespace k5t
