/*
 * Puts the commissioning pane, the recording and the report preview onto a control window, and
 * shows the report of a card's latest check. The records and the preview are made first, because
 * the recording is given references to both.
 */
#include "Commissioning.h"

#include "CommissioningPane.h"
#include "ControlCheckRecording.h"
#include "commissioning/ReportFacts.h"
#include "platform/Clock.h"
#include "ui/common/MessageService.h"
#include "ui/control/TForm4.h"

namespace k5t {

Commissioning attachCommissioning(TForm4& form, const CardDatabase& database,
                                  std::unique_ptr<CheckRecords> records, DialogRunner& dialogs,
                                  MessageService& messages, const Clock& clock,
                                  std::function<void()> touchDemoKey,
                                  ReportPreview::PdfPathAsker askPdfPath)
{
    Commissioning commissioning;
    // Held by unique_ptr, the records and the preview keep their addresses when the struct is
    // moved, so the references given to the recording stay good. The caller has to keep the struct
    // while the recording uses them.
    commissioning.records = std::move(records);
    commissioning.preview =
        std::make_unique<ReportPreview>(dialogs, messages, std::move(askPdfPath));
    commissioning.pane = new CommissioningPane(clock, &form);
    if (touchDemoKey)
        commissioning.pane->setDemoKeyToucher(std::move(touchDemoKey));
    form.addPane(commissioning.pane);
    commissioning.recording = new ControlCheckRecording(
        form, *commissioning.pane, database, *commissioning.records, *commissioning.preview, clock);
    return commissioning;
}

void showLatestCheckReport(const Card& card, int row, CheckRecords& records, ReportPreview& preview,
                           MessageService& messages, const Clock& clock, QWidget* parent)
{
    const auto facts = latestCheckFacts(card, row, records, clock.now().toMSecsSinceEpoch());
    // Looked at before the facts: missing facts may come from records that could not be read, and
    // then the user should see the problem and not be told that there is no check.
    if (const QString problem = records.problem(); !problem.isEmpty()) {
        messages.inform(QStringLiteral("Внимание"), problem, MessageIcon::Warning);
        return;
    }
    if (!facts) {
        messages.inform(QStringLiteral("Внимание"), noRecordedCheckText());
        return;
    }
    preview.show(*facts, parent);
}

}  // namespace k5t
