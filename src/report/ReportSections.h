#pragma once

class QTextDocument;

namespace k5t {

// Each section of the report (its heading and what follows up to the next heading) stays on one
// page when it fits on one: a section that would run over a page's end starts on the next page,
// so a table is not cut in two and the signatures are not parted from the date above them. The
// last section, the signatures, goes with the one before it and never stands alone on a page.
// Laid out again for every page size, as printers differ.
void keepSectionsOnOnePage(QTextDocument& report);

}  // namespace k5t
