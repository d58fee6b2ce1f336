/*
 * Lays out the loop chart with its buttons and keeps the chart's time axis moving. Readings arrive
 * through showReading, which scrolls to the time of the answer and restarts the timer; when the
 * timer runs out, scroll uses the clock instead. Showing the pane starts this and hiding it stops
 * it, while readings are still added to the chart.
 */
#include "CommissioningPane.h"

#include "platform/Clock.h"
#include "report/ChartsModuleLoader.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace k5t {

namespace {

// Longer than the second between state answers, so that while they come the timer never fires
// and each answer scrolls the chart itself; without answers the time still moves on.
constexpr int kQuietScrollMs = 1500;

}  // namespace

CommissioningPane::CommissioningPane(const Clock& clock, QWidget* parent)
    : QWidget(parent), m_clock(clock)
{
    setObjectName(QStringLiteral("commissioningPane"));
    auto* chartBox = new QGroupBox(QStringLiteral("График шлейфов"), this);
    chartBox->setObjectName(QStringLiteral("loopChartBox"));
    auto* chartLayout = new QVBoxLayout(chartBox);
    chartLayout->setContentsMargins(2, 2, 2, 2);
    chartLayout->addWidget(makeChart(chartBox));

    m_demoKeyButton = new QPushButton(QStringLiteral("Поднести демо-ключ"), this);
    m_demoKeyButton->setObjectName(QStringLiteral("demoKeyBtn"));
    // In a dialog Qt would otherwise let the button answer Enter whenever it has the focus.
    m_demoKeyButton->setAutoDefault(false);
    // Hidden until setDemoKeyToucher is given a callback.
    m_demoKeyButton->hide();
    m_reportButton = new QPushButton(QStringLiteral("Отчёт о проверке…"), this);
    m_reportButton->setObjectName(QStringLiteral("reportBtn"));
    m_reportButton->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_demoKeyButton);
    buttons->addStretch(1);
    buttons->addWidget(m_reportButton);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(chartBox, 1);
    layout->addLayout(buttons);

    m_scrollTimer = new QTimer(this);
    m_scrollTimer->setInterval(kQuietScrollMs);
    connect(m_scrollTimer, &QTimer::timeout, this, &CommissioningPane::scroll);
    connect(m_demoKeyButton, &QPushButton::clicked, this, [this] {
        if (m_touchDemoKey)
            m_touchDemoKey();
    });
}

// Without the charts module the window still checks and records; the box says why it is empty.
QWidget* CommissioningPane::makeChart(QWidget* box)
{
    const ChartsModuleLoad& charts = chartsModule();
    if (charts.functions != nullptr) {
        m_chart = charts.functions->makeLiveLoopChart(box);
        return &m_chart->view();
    }
    // m_chart stays null on this path, which is why each use of it is guarded by a test. The label
    // takes the chart's place in the layout.
    auto* failure = new QLabel(charts.failure, box);
    failure->setObjectName(QStringLiteral("loopChartFailure"));
    failure->setWordWrap(true);
    failure->setAlignment(Qt::AlignCenter);
    return failure;
}

void CommissioningPane::setDemoKeyToucher(std::function<void()> touch)
{
    m_touchDemoKey = std::move(touch);
    // An empty function hides the button again, so the call can also take the callback away.
    m_demoKeyButton->setVisible(static_cast<bool>(m_touchDemoKey));
}

void CommissioningPane::showReading(qint64 atMs, const std::array<std::uint16_t, kLoopCount>& ohms)
{
    // Added before the visibility test, so the line has no gap for the time the pane was hidden.
    if (m_chart != nullptr)
        m_chart->addReading(atMs, ohms);
    if (!isVisible())
        return;
    if (m_chart != nullptr)
        m_chart->scrollTo(atMs);
    m_scrollTimer->start();  // counts the quiet from now
}

void CommissioningPane::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The axis stood still while the pane was hidden, so it is brought up to now at once and not
    // after the first timer interval.
    scroll();
    m_scrollTimer->start();
}

void CommissioningPane::hideEvent(QHideEvent* event)
{
    // Without this the timer, which repeats, would go on scrolling a chart that nobody sees.
    m_scrollTimer->stop();
    QWidget::hideEvent(event);
}

void CommissioningPane::scroll()
{
    if (m_chart != nullptr)
        m_chart->scrollTo(m_clock.now().toMSecsSinceEpoch());
}

}  // namespace k5t
