/*
 * Runs a dialog modally, returning only once it has closed.
 */
#include "DialogRunner.h"

#include <QDialog>

namespace k5t {

int ModalDialogRunner::run(QDialog& dialog)
{
    return dialog.exec();
}

}  // namespace k5t
