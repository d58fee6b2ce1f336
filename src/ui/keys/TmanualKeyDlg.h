#pragma once

#include "KeyEntryDialog.h"

#include <QDialog>

#include <memory>

namespace Ui {
class TmanualKeyDlg;
}

namespace k5t {

class Clock;
class DialogRunner;
class MessageService;

// Binds a key whose code the installer copies from the console's card: pick the subscriber, type
// the 12 hex digits, and OK hands back a complete key entry.
class TmanualKeyDlg final : public QDialog, public KeyEntryDialog {
    Q_OBJECT

public:
    TmanualKeyDlg(MessageService& messages, DialogRunner& runner, const Clock& clock,
                  QWidget* parent = nullptr);
    ~TmanualKeyDlg() override;

    // The next showing starts with this code typed in, as the device's reader delivered it.
    void presetCode(const QString& typedCode) { m_presetCode = typedCode; }
    // Lists the subscribers that `keys` leave free and shows the dialog modally.
    [[nodiscard]] int ShowModalFor(const PartitionKeys& keys) override;

    // Kept between showings; read it only right after an accepted showing.
    [[nodiscard]] const KeyEntry& resultEntry() const override { return m_resultEntry; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormActivate();
    void keyEditChange();
    void okButtonClick();

    std::unique_ptr<Ui::TmanualKeyDlg> m_ui;
    MessageService& m_messages;
    DialogRunner& m_runner;
    const Clock& m_clock;
    KeyEntry m_resultEntry{};
    QString m_presetCode;
};

}  // namespace k5t
