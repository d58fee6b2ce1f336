#pragma once

#include "ControlLink.h"
#include "LinkError.h"
#include "data/KeyCode.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace k5t {

// "Шлейф 1: 4700 Ом", or ">60 КОм" from 60000 ohms up, as the loop grid shows a loop.
[[nodiscard]] QString loopLineText(int loop, std::uint16_t ohms);

// One exchange log line: the time in the system's long time format, " > ", the text.
[[nodiscard]] QString logLineText(const QTime& time, const QString& text);

// What a state answer reported, as numbers rather than screen text.
struct StateReport {
    std::uint8_t outputs = 0;
    std::array<std::uint16_t, 2> loopOhms{};
};

// What one result taken from the control link changes on screen. The window and the command line
// both take results this way and only differ in where they put them.
struct ControlUpdate {
    int result = RESULT_NONE;
    QString logLine;                                  // empty: no line
    std::optional<std::array<QString, 2>> loopLines;  // rows 1 and 2 of the loop grid
    std::optional<std::uint8_t> outputButtons;        // the output buttons' down states, by bit
    std::optional<int> simNumber;                     // 1 or 2
    std::optional<QString> keyText;                   // a key code read: show it and flash
    // The same result as the device gave it, for those who keep a record of the check.
    QString text;                      // what was logged, without the time
    std::optional<StateReport> state;  // a state answer
    std::optional<OneWireId> key;      // a key answer: the identifier the reader delivered
};

// Takes one result as the window's 10 ms timer does: logs its text, and for a state answer also
// asks for a waiting key and refreshes the output buttons only when nothing else is pending, so
// a click not yet carried out is not undone by an older state. The clock is read only for a log
// line: the timer finds nothing most of its ticks, and the local time is dear to read that often.
[[nodiscard]] ControlUpdate takeControlResult(ControlLink& link, const Clock& clock);

}  // namespace k5t
