#pragma once

class QDialog;

namespace k5t {

// Opens modal windows. The program runs the dialog's own loop; tests put in a runner that drives
// the dialog and returns a result without ever blocking.
class DialogRunner {
public:
    virtual ~DialogRunner() = default;
    virtual int run(QDialog& dialog) = 0;  // the dialog's result (QDialog::Accepted, Rejected, ...)
};

class ModalDialogRunner final : public DialogRunner {
public:
    int run(QDialog& dialog) override;
};

}  // namespace k5t
