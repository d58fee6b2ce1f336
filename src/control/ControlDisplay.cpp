/*
 * Takes one result from the link and turns it into a ControlUpdate for display, filling in only
 * the fields that result bears on. A state answer can also lead to a further request, for the key
 * the device reports waiting.
 */
#include "ControlDisplay.h"

#include "ControlProtocol.h"
#include "LinkError.h"
#include "data/ControlSession.h"
#include "data/DayDate.h"
#include "data/HexText.h"

#include <algorithm>

namespace k5t {

namespace {

// The key's text is cut by one of these lengths and its identifier by the other.
static_assert(kKeyDataLength == std::tuple_size_v<OneWireId>);

std::uint16_t loopOhmsAt(const t_ftdi_data& answer, int offset)
{
    // Low byte first: 0xE8 then 0x03 gives 1000 ohms.
    return static_cast<std::uint16_t>(answer.data[offset] | answer.data[offset + 1] << 8);
}

void showStateAnswer(ControlLink& link, const t_ftdi_data& answer, ControlUpdate& update)
{
    update.loopLines =
        std::array{loopLineText(1, loopOhmsAt(answer, 2)), loopLineText(2, loopOhmsAt(answer, 4))};
    if (answer.data[1] & kKeyWaitingFlag)
        link.RequestKey();
    // The buttons and the SIM number follow the byte the link holds, while the device's own byte
    // goes into update.state.
    const std::uint8_t outputs = link.OutputsState();
    update.state = StateReport{answer.data[0], {loopOhmsAt(answer, 2), loopOhmsAt(answer, 4)}};
    // With commands still pending the buttons are left as they are.
    if (link.PendingCount() == 0)
        update.outputButtons = outputs;
    // A clear bit gives SIM 1, a set bit SIM 2.
    update.simNumber = ((outputs >> kSimSelectBit) & 1) + 1;
}

void showKeyAnswer(const t_ftdi_data& answer, ControlUpdate& update)
{
    update.keyText = BytesToHexText(std::span(answer.data, kKeyDataLength));
    OneWireId identifier{};
    std::copy_n(answer.data, identifier.size(), identifier.begin());
    update.key = identifier;
}

}  // namespace

QString loopLineText(int loop, std::uint16_t ohms)
{
    const QString value =
        ohms >= kOpenLoopOhms ? QStringLiteral(">60 КОм") : QStringLiteral("%1 Ом").arg(ohms);
    return QStringLiteral("Шлейф %1: %2").arg(loop).arg(value);
}

QString logLineText(const QTime& time, const QString& text)
{
    return timeText(time) + QStringLiteral(" > ") + text;
}

ControlUpdate takeControlResult(ControlLink& link, const Clock& clock)
{
    ControlUpdate update;
    t_ftdi_data answer;
    QString text;
    update.result = link.TakeResult(&answer, &text);
    if (update.result == RESULT_NONE)
        return update;
    // Text is logged whatever the kind of result; an empty one adds no line.
    if (!text.isEmpty())
        update.logLine = logLineText(clock.now().time(), text);
    update.text = text;
    if (update.result == CMD_GET_STATE)
        showStateAnswer(link, answer, update);
    else if (update.result == CMD_GET_KEY)
        showKeyAnswer(answer, update);
    return update;
}

}  // namespace k5t
