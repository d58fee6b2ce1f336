/*
 * Previews a printed document in a dialog: the request draws the pages whenever the dialog asks
 * for them, may add a button of its own to the tool bar, and runs the dialog itself.
 */
#include "PrintPreview.h"

#include <QAction>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QToolBar>

namespace k5t {

void showPrintPreview(QWidget* parent, const PrintPreviewRequest& request)
{
    QPrintPreviewDialog preview(parent);
    preview.setObjectName(request.objectName);
    preview.setWindowTitle(request.title);
    // Both lambdas hold references to the caller's request and to this local dialog, so run has to
    // keep control until the dialog is finished.
    QObject::connect(
        &preview, &QPrintPreviewDialog::paintRequested, &preview,
        [&request](QPrinter* printer) { request.paint(*printer, printer->pageLayout()); });
    if (auto* tools = preview.findChild<QToolBar*>(); tools != nullptr && request.action) {
        QAction* action = tools->addAction(request.actionText);
        action->setObjectName(request.actionName);
        QObject::connect(action, &QAction::triggered, &preview,
                         [&request, &preview] { request.action(preview); });
    }
    request.run(preview);
}

}  // namespace k5t
