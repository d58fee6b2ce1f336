#pragma once

#include "report/ChartsModule.h"

namespace k5t {

// Qt's print preview of a document that `request` draws, with the request's action in its tool bar.
void showPrintPreview(QWidget* parent, const PrintPreviewRequest& request);

}  // namespace k5t
