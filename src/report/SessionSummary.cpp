/*
 * Works out the report's figures from a recorded session, and for bound keys from the card as
 * well. The functions are independent of each other, keep no state and leave their arguments
 * unchanged. They take the records in stored order, so "last", "latest" and "after" hold as long
 * as the session is kept in order of time.
 */
#include "SessionSummary.h"

#include <algorithm>

namespace k5t {

namespace {

// The control window's order: relay, buzzer, guard LED, reader LEDs, then the SIM switch.
constexpr std::array kReportedBits{0, 1, 2, 3, 4, 7};

bool switchesOn(const OutputCommand& command, int bit)
{
    return ((command.outputs >> bit) & 1) != 0;
}

}  // namespace

std::optional<std::array<LoopFigures, kLoopCount>> loopFigures(const ControlSession& session)
{
    // The early return also protects the code below, which calls back() and dereferences the
    // minmax iterators.
    if (session.loops.empty())
        return std::nullopt;
    std::array<LoopFigures, kLoopCount> figures{};
    for (std::size_t loop = 0; loop < kLoopCount; ++loop) {
        const auto byLoop = [loop](const LoopSample& a, const LoopSample& b) {
            return a.ohms[loop] < b.ohms[loop];
        };
        // Searched separately for each loop, since the extremes of the two may lie in different
        // samples.
        const auto [lowest, highest] =
            std::minmax_element(session.loops.begin(), session.loops.end(), byLoop);
        figures[loop] = {session.loops.back().ohms[loop], lowest->ohms[loop], highest->ohms[loop]};
    }
    return figures;
}

std::vector<OutputFigures> outputFigures(const ControlSession& session)
{
    std::vector<OutputFigures> figures;
    for (const int bit : kReportedBits) {
        OutputFigures output{bit, {}, {}, InstallerAnswer::None};
        for (const OutputCommand& command : session.outputs) {
            // `bits` says which outputs a command touches and `outputs` the state it gives them.
            // With bits 0b101 and outputs 0b001, bit 0 counts as switched on, bit 2 as switched
            // off, and bit 1 is skipped.
            if (((command.bits >> bit) & 1) == 0)
                continue;
            SwitchCount& count = switchesOn(command, bit) ? output.on : output.off;
            ++count.commanded;
            if (command.confirmedAtMs)
                ++count.confirmed;
            // A later answer replaces an earlier one, but a command left unanswered does not erase
            // it.
            if (command.answer != InstallerAnswer::None)
                output.answer = command.answer;
        }
        if (output.on.commanded + output.off.commanded > 0)
            figures.push_back(output);
    }
    return figures;
}

bool simSeen(const ControlSession& session, int sim)
{
    return std::any_of(session.sims.begin(), session.sims.end(),
                       [sim](const SimSample& sample) { return sample.sim == sim; });
}

bool simOneSeenAfterSimTwo(const ControlSession& session)
{
    // Without a SIM 2 sample this is end(), so the search below covers nothing and gives false.
    // Samples 1, 2, 1 give true; 1, 2 give false.
    const auto second = std::find_if(session.sims.begin(), session.sims.end(),
                                     [](const SimSample& sample) { return sample.sim == 2; });
    return std::any_of(second, session.sims.end(),
                       [](const SimSample& sample) { return sample.sim == 1; });
}

std::vector<BoundKeyFigures> boundKeyFigures(const Card& card, const ControlSession& session)
{
    std::vector<BoundKeyFigures> figures;
    for (const KeyEntry& entry : card.keys) {
        if (!isKeyInstalled(entry))
            continue;
        // Matched by code alone; the subscriber recorded with the seen key is not compared.
        const bool seen = std::any_of(session.keys.begin(), session.keys.end(),
                                      [&](const SeenKey& key) { return key.code == entry.code; });
        figures.push_back({entry.subscriber, entry.code, seen});
    }
    return figures;
}

std::vector<StrangerKeyFigures> strangerKeyFigures(const ControlSession& session)
{
    std::vector<StrangerKeyFigures> figures;
    for (const SeenKey& key : session.keys) {
        if (key.subscriber != 0)
            continue;
        const auto known =
            std::find_if(figures.begin(), figures.end(),
                         [&](const StrangerKeyFigures& f) { return f.code == key.code; });
        // One entry per code: strangers A, B, A give A seen twice, then B once.
        if (known != figures.end())
            ++known->timesSeen;
        else
            figures.push_back({key.code, 1});
    }
    return figures;
}

LinkFigures linkFigures(const ControlSession& session)
{
    LinkFigures figures{session.answers, 0, 0};
    // A problem record carries its own count, so the totals add up counts, not records.
    for (const LinkProblem& problem : session.problems)
        (problem.timeout ? figures.timeouts : figures.errors) += problem.count;
    return figures;
}

}  // namespace k5t
