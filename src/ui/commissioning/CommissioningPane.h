#pragma once

#include "data/ControlSession.h"

#include <QWidget>

#include <array>
#include <functional>

class QPushButton;
class QTimer;

namespace k5t {

class Clock;
class LiveLoopChart;

// The control window's right-hand pane: the live chart of both loops, the button for the
// commissioning report, and in the demo a button that touches the demo key to the device's reader.
// The chart scrolls with each state answer, which comes once a second, in the same redraw as the
// answer's values; a timer scrolls it only while answers stay away. Hidden, it does not scroll.
class CommissioningPane final : public QWidget {
    Q_OBJECT

public:
    CommissioningPane(const Clock& clock, QWidget* parent = nullptr);

    // Null when the charts module could not be loaded.
    [[nodiscard]] LiveLoopChart* chart() const { return m_chart; }
    [[nodiscard]] QPushButton& reportButton() const { return *m_reportButton; }
    [[nodiscard]] QPushButton& demoKeyButton() const { return *m_demoKeyButton; }
    [[nodiscard]] QTimer& scrollTimer() const { return *m_scrollTimer; }

    // Shows "Поднести демо-ключ", which calls `touch`; without one the button stays hidden.
    void setDemoKeyToucher(std::function<void()> touch);

    // A state answer's loops at `atMs`: drawn, and the chart scrolled to that moment.
    void showReading(qint64 atMs, const std::array<std::uint16_t, kLoopCount>& ohms);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* makeChart(QWidget* box);
    void scroll();

    const Clock& m_clock;
    LiveLoopChart* m_chart = nullptr;  // owned by its box
    QPushButton* m_reportButton = nullptr;
    QPushButton* m_demoKeyButton = nullptr;
    QTimer* m_scrollTimer = nullptr;
    std::function<void()> m_touchDemoKey;
};

}  // namespace k5t
