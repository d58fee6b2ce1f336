#include "TenterKeyDialog.h"

#include "ui_TenterKeyDialog.h"

#include "data/DayDate.h"
#include "data/KeyCode.h"
#include "platform/Clock.h"
#include "platform/OneWire.h"
#include "ui/common/DialogRunner.h"
#include "ui/common/MessageService.h"

#include <QCloseEvent>
#include <QShowEvent>

namespace k5t {

TenterKeyDialog::TenterKeyDialog(OneWire& reader, const Clock& clock, MessageService& messages,
                                 DialogRunner& runner, QWidget* parent)
    : QDialog(parent),
      m_ui(std::make_unique<Ui::TenterKeyDialog>()),
      m_reader(reader),
      m_clock(clock),
      m_messages(messages),
      m_runner(runner)
{
    m_ui->setupUi(this);
    // Only the two buttons (or a reader error) end the dialog: no close button in the title bar.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    m_ui->demoTouchBtn->hide();
    connect(m_ui->okButton, &QPushButton::clicked, this, &TenterKeyDialog::okButtonClick);
    connect(m_ui->cancelBtn, &QPushButton::clicked, this, &TenterKeyDialog::cancelBtnClick);
    connect(m_ui->demoTouchBtn, &QPushButton::clicked, this, [this] {
        if (m_touchDemoKey)
            m_touchDemoKey();
    });
}

TenterKeyDialog::~TenterKeyDialog()
{
    endWorkerOfThisShowing();
}

int TenterKeyDialog::ShowModalFor(const PartitionKeys& keys)
{
    fillSubscriberList(*m_ui->subsCombo, keys);
    const int result = m_runner.run(*this);
    endWorkerOfThisShowing();
    return result;
}

void TenterKeyDialog::setDemoKeyToucher(std::function<void()> touchDemoKey)
{
    m_touchDemoKey = std::move(touchDemoKey);
    m_ui->demoTouchBtn->setVisible(static_cast<bool>(m_touchDemoKey));
}

void TenterKeyDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormActivate();
}

void TenterKeyDialog::closeEvent(QCloseEvent* event)
{
    event->ignore();
}

void TenterKeyDialog::reject()
{
    if (m_ui->cancelBtn->isEnabled())
        cancelBtnClick();
}

void TenterKeyDialog::FormActivate()
{
    endWorkerOfThisShowing();  // a worker never outlives its showing; this is only a guard
    m_flags.keyReadDone = false;
    m_flags.keyReadError = false;
    m_flags.readerErrorText.clear();
    m_ui->cancelBtn->setEnabled(true);
    m_ui->okButton->setEnabled(false);
    m_ui->keyOkLabel->hide();
    m_ui->keyLabel->hide();
    m_ui->keyProgress->show();
    m_ui->Label1->show();
    m_ui->keyProgress->setValue(0);
    startWorker();
}

void TenterKeyDialog::okButtonClick()
{
    m_resultEntry.state = 1;
    m_resultEntry.subscriber = selectedSubscriber(*m_ui->subsCombo);
    m_resultEntry.entered = daysFromDateTime(m_clock.now());
    releaseWorker();  // it has handed back its completion and is ending
    done(QDialog::Accepted);
}

void TenterKeyDialog::cancelBtnClick()
{
    m_ui->cancelBtn->setEnabled(false);
    m_ui->okButton->setEnabled(false);
    stopWorker();
    releaseWorker();
    done(QDialog::Rejected);
}

void TenterKeyDialog::completionStep()
{
    if (m_flags.keyReadDone) {
        m_ui->keyProgress->hide();
        m_ui->Label1->hide();
        m_ui->okButton->setEnabled(true);
        m_ui->keyOkLabel->show();
        m_ui->keyLabel->setText(keyCodeDisplayText(m_resultEntry.code));
        m_ui->keyLabel->show();
    } else if (m_flags.keyReadError) {
        m_messages.inform(QStringLiteral("Внимание!"), m_flags.readerErrorText,
                          MessageIcon::Warning);
        done(QDialog::Rejected);
    }
}

void TenterKeyDialog::showCount(int count)
{
    m_ui->keyProgress->setValue(count);
}

void TenterKeyDialog::startWorker()
{
    m_worker = std::make_unique<TKeyThread>(
        m_reader, m_clock, m_flags, m_resultEntry, [this](int count) { showCount(count); },
        [this] { completionStep(); });
    m_worker->start();
}

// The terminate request goes first: a read that the stop then makes fail is taken as the stop,
// not reported as a reader error.
void TenterKeyDialog::stopWorker()
{
    if (m_worker)
        m_worker->requestStop();
    m_reader.StopAll1WireOperations();
}

void TenterKeyDialog::releaseWorker()
{
    if (!m_worker)
        return;
    m_worker->wait();
    m_worker.reset();
}

// After a reader error the worker ends on its own once its completion step has closed the dialog;
// it is released here, when the showing is over. A worker that has not handed back is still
// reading and is stopped first.
void TenterKeyDialog::endWorkerOfThisShowing()
{
    if (m_worker && !m_worker->handedBack())
        stopWorker();
    releaseWorker();
}

}  // namespace k5t
