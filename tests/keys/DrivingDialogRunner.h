#pragma once

#include "ui/common/DialogRunner.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDialog>

#include <deque>
#include <functional>

namespace k5t::test {

// Shows a dialog without a modal loop of its own, lets the next script drive it (type, click,
// touch keys), and returns the dialog's result once a button or the dialog itself has closed it.
// A dialog left open is a failing test, never a hang: it is closed and reported as -1.
class DrivingDialogRunner final : public DialogRunner {
public:
    using Script = std::function<void(QDialog& dialog)>;

    std::deque<Script> scripts;
    int runs = 0;
    bool leftOpen = false;

    int run(QDialog& dialog) override
    {
        ++runs;
        dialog.setResult(QDialog::Rejected);
        dialog.show();
        if (!scripts.empty()) {
            const Script script = scripts.front();
            scripts.pop_front();
            script(dialog);
        }
        const QDeadlineTimer limit(30'000);
        while (dialog.isVisible() && !limit.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (dialog.isVisible()) {
            leftOpen = true;
            dialog.hide();
            return -1;
        }
        return dialog.result();
    }
};

}  // namespace k5t::test
