#pragma once

#include "ReportPreview.h"
#include "data/Card.h"
#include "records/RecordsPlace.h"

#include <QString>

class QWidget;

namespace k5t {

class Clock;

// "Отчёт о проверке…" from the card list: the report of one of the card's recorded checks, the
// newest complete one unless the user picks another, read from the journal beside the card file.
// It needs no control window, so the card list offers it even in a run that never opened one. A
// journal that cannot be read is said so, not taken for one without checks. `askPdfPath` replaces
// the file dialog that asks where to save the PDF.
void showCardCheckReport(const Card& card, int row, const RecordsPlace& journal,
                         DialogRunner& dialogs, MessageService& messages, const Clock& clock,
                         QWidget* parent, ReportPreview::PdfPathAsker askPdfPath = {});

}  // namespace k5t
