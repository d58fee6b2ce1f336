#pragma once

#include "KeyCode.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// What one check of a running device showed, kept for the commissioning report. Moments are
// milliseconds since the epoch (UTC), so the journal, the chart and the report read them alike.
namespace k5t {

// From this resistance up a loop is open: the device reports its top value, not a measurement.
inline constexpr std::uint16_t kOpenLoopOhms = 60000;
inline constexpr int kLoopCount = 2;

// The loops as a state answer reported them, kept only when either differs from the one before.
struct LoopSample {
    qint64 atMs = 0;
    std::array<std::uint16_t, kLoopCount> ohms{};
};

// The active SIM (1 or 2) as reported, kept only when it changes.
struct SimSample {
    qint64 atMs = 0;
    int sim = 1;
};

// What the installer said of an output held on (or of SIM 2 held): the device confirming a switch
// proves only that it switched, not that a lamp lit or the console heard it. `NotInspected`: the
// check ran unattended and took the device's confirmation alone.
enum class InstallerAnswer {
    None,
    Works,
    DoesNotWork,
    NotInspected
};

// An outputs byte sent to the device. `bits` are the outputs the command meant to switch; a state
// answer confirms the command when it shows those bits as commanded.
struct OutputCommand {
    qint64 atMs = 0;
    std::uint8_t outputs = 0;
    std::uint8_t bits = 0;
    std::optional<qint64> confirmedAtMs;
    InstallerAnswer answer = InstallerAnswer::None;  // for a command switching something on
};

// A key the device's reader saw, with the subscriber it is bound to on the card, or 0 for a key
// that the card does not hold.
struct SeenKey {
    qint64 atMs = 0;
    KeyCode code{};
    int subscriber = 0;
};

// An error or time-out text the link reported, with how often it came.
struct LinkProblem {
    QString text;
    bool timeout = false;
    int count = 0;
};

struct ControlSession {
    qint64 id = 0;   // the journal's number for it, 0 until stored
    int row = 0;     // the card's row in the card list
    QString doneBy;  // the installer's role as a server names him; empty in a records file
    std::uint32_t deviceCode = 0;
    QString cardNumber;
    QString objectName;
    qint64 startedAtMs = 0;
    qint64 endedAtMs = 0;  // 0 while the check goes on
    int answers = 0;       // answers the device gave, of every kind
    std::vector<LoopSample> loops;
    std::vector<SimSample> sims;
    std::vector<OutputCommand> outputs;
    std::vector<SeenKey> keys;
    std::vector<LinkProblem> problems;
};

// A check to which the device never answered (no cable, a port that did not open, a device off)
// tells nothing about the device; kept, it would stand in for a real check in the report.
[[nodiscard]] inline bool reachedTheDevice(const ControlSession& session)
{
    return session.answers > 0;
}

[[nodiscard]] inline QDateTime sessionMoment(qint64 atMs)
{
    return QDateTime::fromMSecsSinceEpoch(atMs, Qt::UTC).toLocalTime();
}

}  // namespace k5t
