#include "ControlDisplay.h"

#include "ControlProtocol.h"
#include "LinkError.h"
#include "data/DayDate.h"
#include "data/HexText.h"


namespace k5t {

namespace {

constexpr std::uint16_t kOpenLoopOhms = 60000;

std::uint16_t loopOhmsAt(const t_ftdi_data& answer, int offset)
{
    return static_cast<std::uint16_t>(answer.data[offset] | answer.data[offset + 1] << 8);
}

void showStateAnswer(ControlLink& link, const t_ftdi_data& answer, ControlUpdate& update)
{
    update.loopLines = std::array{loopLineText(1, loopOhmsAt(answer, 2)),
                                  loopLineText(2, loopOhmsAt(answer, 4))};
    if (answer.data[1] & kKeyWaitingFlag)
        link.RequestKey();
    const std::uint8_t outputs = link.OutputsState();
    if (link.PendingCount() == 0)
        update.outputButtons = outputs;
    update.simNumber = ((outputs >> kSimSelectBit) & 1) + 1;
}

}  // namespace

QString loopLineText(int loop, std::uint16_t ohms)
{
    const QString value = ohms >= kOpenLoopOhms ? QStringLiteral(">60 КОм")
                                                : QStringLiteral("%1 Ом").arg(ohms);
    return QStringLiteral("Шлейф %1: %2").arg(loop).arg(value);
}

QString logLineText(const QTime& time, const QString& text)
{
    return timeText(time) + QStringLiteral(" > ") + text;
}

ControlUpdate takeControlResult(ControlLink& link, const QTime& now)
{
    ControlUpdate update;
    t_ftdi_data answer;
    QString text;
    update.result = link.TakeResult(&answer, &text);
    if (update.result == RESULT_NONE)
        return update;
    if (!text.isEmpty())
        update.logLine = logLineText(now, text);
    if (update.result == CMD_GET_STATE)
        showStateAnswer(link, answer, update);
    else if (update.result == CMD_GET_KEY)
        update.keyText = BytesToHexText(std::span(answer.data, kKeyDataLength));
    return update;
}

}  // namespace k5t
