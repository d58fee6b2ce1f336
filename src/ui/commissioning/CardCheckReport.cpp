/*
 * Reads a card's recorded checks from the journal, settles on one of them and previews its report.
 * The records and the preview are local, so they live just until the call returns.
 */
#include "CardCheckReport.h"

#include "CheckChooser.h"
#include "commissioning/JournalCheckRecords.h"
#include "commissioning/ReportFacts.h"
#include "platform/Clock.h"
#include "ui/common/MessageService.h"

namespace k5t {

void showCardCheckReport(const Card& card, int row, const RecordsPlace& journal,
                         DialogRunner& dialogs, MessageService& messages, const Clock& clock,
                         QWidget* parent, ReportPreview::PdfPathAsker askPdfPath)
{
    JournalCheckRecords records(journal, messages);
    ReportPreview preview(dialogs, messages, std::move(askPdfPath));
    const std::vector<ControlSession> checks = records.checks(card, row);
    // Asked after the read and before the test for an empty list: a read that failed would
    // otherwise look like a card without checks.
    if (const QString problem = records.problem(); !problem.isEmpty()) {
        messages.inform(QStringLiteral("Внимание"), problem, MessageIcon::Warning);
        return;
    }
    if (checks.empty()) {
        messages.inform(QStringLiteral("Внимание"), noRecordedCheckText());
        return;
    }
    // Empty when the user cancelled, which needs no message.
    const std::optional<ControlSession> chosen = chooseCheck(checks, dialogs, parent);
    if (!chosen)
        return;
    preview.show(reportFacts(card, row, *chosen, records, clock.now().toMSecsSinceEpoch()), parent);
}

}  // namespace k5t
