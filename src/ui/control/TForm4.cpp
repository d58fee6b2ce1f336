#include "TForm4.h"

#include "control/ControlDisplay.h"
#include "control/ControlProtocol.h"
#include "control/FTDI_OstvanCtrl.h"
#include "control/LinkError.h"
#include "ui_TForm4.h"

#include <QHideEvent>
#include <QShowEvent>
#include <QTimer>

#include <algorithm>

namespace k5t {

namespace {

constexpr int kResultTickMs = 10;
constexpr int kStateRequestMs = 1000;
constexpr int kFlashStepMs = 1000;
constexpr int kFlashSteps = 5;  // three lit seconds, then dark
constexpr int kLoopRows = 5;
constexpr int kLoopRowHeight = 17;
constexpr int kLoopColumnWidth = 170;

QTimer* makeTimer(QObject* parent, const char* name, int intervalMs)
{
    auto* timer = new QTimer(parent);
    timer->setObjectName(QLatin1String(name));
    timer->setInterval(intervalMs);
    return timer;
}

}  // namespace

TForm4::TForm4(D2xx& driver, Clock& clock, QWidget* parent)
    : TForm4(std::make_unique<FTDI_OstvanCtrl>(driver, clock), clock, parent)
{}

TForm4::TForm4(std::unique_ptr<ControlLink> worker, Clock& clock, QWidget* parent)
    : QDialog(parent),
      m_ui(std::make_unique<Ui::TForm4>()),
      m_worker(std::move(worker)),
      m_clock(clock)
{
    m_ui->setupUi(this);
    keepDisplayReadable();
    setUpLoopGrid();
    setUpTimers();
    connectHandlers();
}

// The worker goes with the window: its destructor stops the link and joins the thread.
TForm4::~TForm4() = default;

// The panel is disabled so that it takes no input, yet what it shows must stay readable.
void TForm4::keepDisplayReadable()
{
    for (QLineEdit* edit : {m_ui->simNumEdit, m_ui->keyTMEdit}) {
        QPalette colours = edit->palette();
        colours.setColor(QPalette::Disabled, QPalette::Text,
                         colours.color(QPalette::Active, QPalette::Text));
        edit->setPalette(colours);
    }
}

void TForm4::setUpLoopGrid()
{
    QTableWidget& grid = *m_ui->cordsGrid;
    for (int row = 0; row < kLoopRows; ++row) {
        auto* cell = new QTableWidgetItem;
        grid.setItem(row, 0, cell);
        grid.setRowHeight(row, kLoopRowHeight);
    }
    // Row 0 is the grid's fixed title row: never selected, never written.
    QTableWidgetItem* fixed = grid.item(0, 0);
    fixed->setFlags(Qt::NoItemFlags);
    fixed->setBackground(palette().button());
    grid.setColumnWidth(0, kLoopColumnWidth);
    const int frame = 2 * grid.frameWidth();
    grid.setFixedSize(kLoopColumnWidth + frame, kLoopRows * kLoopRowHeight + frame);
}

void TForm4::setUpTimers()
{
    Timer1 = makeTimer(this, "Timer1", kResultTickMs);
    Timer2 = makeTimer(this, "Timer2", kStateRequestMs);
    keyTMTimer = makeTimer(this, "keyTMTimer", kFlashStepMs);
}

void TForm4::connectHandlers()
{
    connect(this, &QDialog::finished, this, &TForm4::FormClose);
    connect(m_ui->Button1, &QPushButton::clicked, this, &TForm4::Button1Click);
    connect(m_ui->relay1Btn, &QPushButton::clicked, this, &TForm4::relay1BtnClick);
    connect(m_ui->zoomerBtn, &QPushButton::clicked, this, &TForm4::zoomerBtnClick);
    connect(m_ui->guardLedBtn, &QPushButton::clicked, this, &TForm4::guardLedBtnClick);
    connect(m_ui->redLedbtn, &QPushButton::clicked, this, &TForm4::redLedbtnClick);
    connect(m_ui->greenLedBtn, &QPushButton::clicked, this, &TForm4::greenLedBtnClick);
    connect(m_ui->sim1Btn, &QPushButton::clicked, this, &TForm4::sim1BtnClick);
    connect(m_ui->sim2Btn, &QPushButton::clicked, this, &TForm4::sim2BtnClick);
    connect(Timer1, &QTimer::timeout, this, &TForm4::Timer1Timer);
    connect(Timer2, &QTimer::timeout, this, &TForm4::Timer2Timer);
    connect(keyTMTimer, &QTimer::timeout, this, &TForm4::keyTMTimerTimer);
}

void TForm4::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    Timer1->start();
    Timer2->start();
    FormShow();
}

// While the window is closed the timers would only wake the program to find nothing to do: results
// are taken only while it is shown, and no state is requested while the link is stopped. A key
// flash still running ends here, as it would have ended on its own before the window is seen again.
// A minimised window is still shown and keeps its timers.
void TForm4::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    if (event->spontaneous())
        return;
    Timer1->stop();
    Timer2->stop();
    if (keyTMTimer->isActive())
        endKeyFlash();
}

void TForm4::addPane(QWidget* pane)
{
    m_ui->formLayout->addWidget(pane, 1);
}

void TForm4::FormShow()
{
    m_ui->ismLog->clear();
    if (!m_worker->IsLinkRunning())
        m_worker->StartLink();
    emit checkStarted();
}

void TForm4::FormClose()
{
    m_worker->StopLink();
    emit checkEnded();
}

void TForm4::Button1Click()
{
    m_ui->ismLog->clear();
}

// The click has already flipped the button: on means it is now down.
void TForm4::outputButtonClick(int bit, const QPushButton& button)
{
    m_worker->SetOutput(bit, button.isChecked());
    emit outputsCommanded(m_worker->OutputsState(), static_cast<std::uint8_t>(1u << bit));
}

void TForm4::relay1BtnClick()
{
    outputButtonClick(kRelay1Bit, *m_ui->relay1Btn);
}

void TForm4::zoomerBtnClick()
{
    outputButtonClick(kBuzzerBit, *m_ui->zoomerBtn);
}

void TForm4::guardLedBtnClick()
{
    outputButtonClick(kGuardLedBit, *m_ui->guardLedBtn);
}

void TForm4::redLedbtnClick()
{
    outputButtonClick(kReaderRedLedBit, *m_ui->redLedbtn);
}

void TForm4::greenLedBtnClick()
{
    outputButtonClick(kReaderGreenLedBit, *m_ui->greenLedBtn);
}

void TForm4::sim1BtnClick()
{
    m_worker->SetSimSelect(false);
    emit outputsCommanded(m_worker->OutputsState(), 1u << kSimSelectBit);
    m_worker->RequestState();
}

void TForm4::sim2BtnClick()
{
    m_worker->SetSimSelect(true);
    emit outputsCommanded(m_worker->OutputsState(), 1u << kSimSelectBit);
    m_worker->RequestState();
}

// Results are taken only while the window is shown.
void TForm4::Timer1Timer()
{
    if (!isVisible())
        return;
    const ControlUpdate update = takeControlResult(*m_worker, m_clock);
    if (update.result == RESULT_NONE)
        return;
    showUpdate(update);
    emit resultTaken(update);
}

void TForm4::showUpdate(const ControlUpdate& update)
{
    if (!update.logLine.isEmpty())
        m_ui->ismLog->appendPlainText(update.logLine);
    if (update.loopLines) {
        m_ui->cordsGrid->item(1, 0)->setText((*update.loopLines)[0]);
        m_ui->cordsGrid->item(2, 0)->setText((*update.loopLines)[1]);
    }
    if (update.outputButtons)
        showOutputButtons(*update.outputButtons);
    if (update.simNumber)
        m_ui->simNumEdit->setText(QString::number(*update.simNumber));
    if (update.keyText) {
        m_flashCount = 0;
        keyTMTimer->start();
        m_ui->keyTMEdit->setText(*update.keyText);
    }
}

// Setting the down state sends nothing: only a click does.
void TForm4::showOutputButtons(std::uint8_t outputs)
{
    const auto isOn = [outputs](int bit) { return ((outputs >> bit) & 1) != 0; };
    m_ui->relay1Btn->setChecked(isOn(kRelay1Bit));
    m_ui->zoomerBtn->setChecked(isOn(kBuzzerBit));
    m_ui->guardLedBtn->setChecked(isOn(kGuardLedBit));
    m_ui->redLedbtn->setChecked(isOn(kReaderRedLedBit));
    m_ui->greenLedBtn->setChecked(isOn(kReaderGreenLedBit));
}

void TForm4::Timer2Timer()
{
    if (m_worker->PendingCount() == 0 && m_worker->IsLinkRunning())
        m_worker->RequestState();
}

void TForm4::keyTMTimerTimer()
{
    ++m_flashCount;
    showKeyFlash(m_flashCount % 2 == 1);
    if (m_flashCount > kFlashSteps)
        endKeyFlash();
}

void TForm4::endKeyFlash()
{
    m_flashCount = std::max(m_flashCount, kFlashSteps + 1);
    keyTMTimer->stop();
    showKeyFlash(false);
}

void TForm4::showKeyFlash(bool lit)
{
    QPalette labelPalette = m_ui->keyTMLabel->palette();
    labelPalette.setColor(QPalette::WindowText, lit ? QColor(Qt::red) : QColor(Qt::black));
    m_ui->keyTMLabel->setPalette(labelPalette);
    QPalette editPalette = m_ui->keyTMEdit->palette();
    editPalette.setColor(QPalette::Base, lit ? QColor(Qt::yellow) : QColor(Qt::white));
    m_ui->keyTMEdit->setPalette(editPalette);
}

}  // namespace k5t
