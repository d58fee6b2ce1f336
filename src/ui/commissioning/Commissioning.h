#pragma once

#include "ReportPreview.h"
#include "commissioning/CheckRecords.h"

#include <functional>
#include <memory>

namespace k5t {

class CardDatabase;
class Clock;
class CommissioningPane;
class ControlCheckRecording;
class DialogRunner;
class MessageService;
class TForm4;

// The commissioning layer as start-up puts it on the control window: the pane with the chart and
// the report button beside the window's own controls, the recording of each check, and the
// report's preview. The pane and the recording belong to the window; the rest lives here.
struct Commissioning {
    std::unique_ptr<CheckRecords> records;
    std::unique_ptr<ReportPreview> preview;
    CommissioningPane* pane = nullptr;
    ControlCheckRecording* recording = nullptr;
};

// `touchDemoKey`, when given, shows "Поднести демо-ключ" in the pane; `askPdfPath` replaces the
// file dialog that asks where to save a report.
[[nodiscard]] Commissioning attachCommissioning(TForm4& form, const CardDatabase& database,
                                                std::unique_ptr<CheckRecords> records,
                                                DialogRunner& dialogs, MessageService& messages,
                                                const Clock& clock,
                                                std::function<void()> touchDemoKey = {},
                                                ReportPreview::PdfPathAsker askPdfPath = {});

// "Отчёт о проверке…" for a card from outside the control window: the report of its newest
// recorded check, or a message that there is none.
void showLatestCheckReport(const Card& card, int row, CheckRecords& records, ReportPreview& preview,
                           MessageService& messages, const Clock& clock, QWidget* parent);

}  // namespace k5t
