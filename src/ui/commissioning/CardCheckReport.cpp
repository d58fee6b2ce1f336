#include "CardCheckReport.h"

#include "Commissioning.h"
#include "JournalCheckRecords.h"
#include "ui/common/MessageService.h"

namespace k5t {

void showCardCheckReport(const Card& card, int row, const QString& journalPath,
                         DialogRunner& dialogs, MessageService& messages, const Clock& clock,
                         QWidget* parent, ReportPreview::PdfPathAsker askPdfPath)
{
    JournalCheckRecords records(journalPath, messages);
    ReportPreview preview(dialogs, messages, std::move(askPdfPath));
    showLatestCheckReport(card, row, records, preview, messages, clock, parent);
}

}  // namespace k5t
