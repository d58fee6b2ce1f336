#pragma once

#include "KeyEntryDialog.h"
#include "TKeyThread.h"

#include <QDialog>

#include <functional>
#include <memory>

namespace Ui {
class TenterKeyDialog;
}

namespace k5t {

class Clock;
class DialogRunner;
class MessageService;
class OneWire;

// Binds a key read from the PC's 1-Wire reader. While the dialog is shown a TKeyThread reads until
// one key has been confirmed four times; the user then picks the subscriber and OK hands back a
// complete key entry. Each showing starts one worker and releases it exactly once, through OK,
// Cancel, or the end of the showing after a reader error.
class TenterKeyDialog final : public QDialog, public KeyEntryDialog {
    Q_OBJECT

public:
    TenterKeyDialog(OneWire& reader, const Clock& clock, MessageService& messages,
                    DialogRunner& runner, QWidget* parent = nullptr);
    ~TenterKeyDialog() override;

    // Lists the subscribers that `keys` leave free and shows the dialog modally.
    [[nodiscard]] int ShowModalFor(const PartitionKeys& keys) override;
    // Kept between showings; read it only right after an accepted showing.
    [[nodiscard]] const KeyEntry& resultEntry() const override { return m_resultEntry; }

    // The demo's emulated reader: a button lets the user touch a key to it.
    void setDemoKeyToucher(std::function<void()> touchDemoKey);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

public slots:
    void reject() override;  // Escape: the same as Cancel

private:
    void FormActivate();
    void okButtonClick();
    void cancelBtnClick();
    void completionStep();
    void showCount(int count);

    void startWorker();
    void stopWorker();
    void releaseWorker();
    void endWorkerOfThisShowing();

    std::unique_ptr<Ui::TenterKeyDialog> m_ui;
    OneWire& m_reader;
    const Clock& m_clock;
    MessageService& m_messages;
    DialogRunner& m_runner;
    KeyEntry m_resultEntry{};
    KeyReadFlags m_flags;
    std::unique_ptr<TKeyThread> m_worker;
    std::function<void()> m_touchDemoKey;
};

}  // namespace k5t
