#pragma once

#include "control/ControlDisplay.h"
#include "control/ControlLink.h"
#include "platform/Clock.h"
#include "platform/D2xx.h"

#include <QDialog>

#include <array>
#include <cstdint>
#include <memory>

class QPushButton;
class QTimer;

namespace Ui {
class TForm4;
}

namespace k5t {

// "Контроль": switches a running device's outputs and SIM and shows its loops, its SIM, the keys
// its reader sees and the exchange log. It talks to the device only through its control worker,
// which it creates with itself (the thread lives for the whole run) and which runs the link only
// while the window is shown.
class TForm4 final : public QDialog {
    Q_OBJECT

public:
    TForm4(D2xx& driver, Clock& clock, QWidget* parent = nullptr);
    // With a link of the caller's making: tests pass one they step themselves.
    TForm4(std::unique_ptr<ControlLink> worker, Clock& clock, QWidget* parent = nullptr);
    ~TForm4() override;

    [[nodiscard]] ControlLink& worker() { return *m_worker; }
    [[nodiscard]] int flashCount() const { return m_flashCount; }
    [[nodiscard]] QTimer* timer1() const { return Timer1; }
    [[nodiscard]] QTimer* timer2() const { return Timer2; }
    [[nodiscard]] QTimer* keyTimer() const { return keyTMTimer; }
    // A pane of other things on the window's right, beside its own controls: the window grows to
    // hold it and none of its own controls moves.
    void addPane(QWidget* pane);

    void FormShow();
    void FormClose();
    void Button1Click();
    void relay1BtnClick();
    void zoomerBtnClick();
    void guardLedBtnClick();
    void redLedbtnClick();
    void greenLedBtnClick();
    void sim1BtnClick();
    void sim2BtnClick();
    void Timer1Timer();
    void Timer2Timer();
    void keyTMTimerTimer();

signals:
    // For whoever keeps a record of the check: the link was started on opening, one result was
    // taken, the user commanded outputs (the whole byte sent, and the bits meant), the window
    // closed.
    void checkStarted();
    void resultTaken(const k5t::ControlUpdate& update);
    void outputsCommanded(std::uint8_t outputs, std::uint8_t bits);
    void checkEnded();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void keepDisplayReadable();
    void setUpLoopGrid();
    void setUpTimers();
    void connectHandlers();
    void outputButtonClick(int bit, const QPushButton& button);
    void showUpdate(const ControlUpdate& update);
    void showOutputButtons(std::uint8_t outputs);
    void showKeyFlash(bool lit);
    void endKeyFlash();

    std::unique_ptr<Ui::TForm4> m_ui;
    std::unique_ptr<ControlLink> m_worker;
    Clock& m_clock;
    QTimer* Timer1 = nullptr;
    QTimer* Timer2 = nullptr;
    QTimer* keyTMTimer = nullptr;
    int m_flashCount = 0;
};

}  // namespace k5t
