#include "CommissioningWindow.h"

#include "ReportPreview.h"
#include "commissioning/GenerationMismatch.h"
#include "commissioning/ReportFacts.h"
#include "data/FirmwareGeneration.h"
#include "data/Text1251.h"
#include "platform/Clock.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

namespace k5t {

namespace {

constexpr int kWindowDeviceStages = 3;
constexpr int kWindowDemoAlarmMs = 2500;

QString windowStateColour(StepState state)
{
    switch (state) {
    case StepState::NotStarted: return QStringLiteral("#6b6b6b");
    case StepState::Running: return QStringLiteral("#1f5fbf");
    case StepState::Passed: return QStringLiteral("#1c7c32");
    case StepState::Failed: return QStringLiteral("#b3261e");
    case StepState::Skipped: return QStringLiteral("#8a6d00");
    }
    return {};
}

QString windowStateText(StepState state)
{
    return QStringLiteral("<b style=\"color:%1\">%2</b>")
        .arg(windowStateColour(state), stepStateText(state));
}

QString windowStageText(int stage)
{
    switch (stage) {
    case 1: return QStringLiteral("Чтение УОО…");
    case 2: return QStringLiteral("Запись карточки в УОО…");
    case 3: return QStringLiteral("Проверка записи: чтение УОО…");
    case 4: return QStringLiteral("Запись и проверка окончены");
    default: return QStringLiteral("Работа с УОО не начата");
    }
}

QPushButton* windowButton(const QString& text, const char* name, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

}  // namespace

CommissioningWindow::CommissioningWindow(std::unique_ptr<CommissioningFlow> flow,
                                         CheckRecords& records, ReportPreview& preview,
                                         const Clock& clock, Demo demo, QWidget* parent)
    : QDialog(parent),
      m_flow(std::move(flow)),
      m_records(records),
      m_preview(preview),
      m_clock(clock)
{
    setObjectName(QStringLiteral("commissioningWindow"));
    setWindowTitle(QStringLiteral("Пусконаладка УОО"));
    auto* layout = new QVBoxLayout(this);
    m_cardLine = new QLabel(this);
    m_cardLine->setObjectName(QStringLiteral("cardLine"));
    layout->addWidget(m_cardLine);
    layout->addWidget(makeSteps());
    layout->addWidget(makeDetails(), 1);
    layout->addWidget(makeQuestion());
    layout->addWidget(makeButtons(demo));
    resize(900, 760);
    connect(m_flow.get(), &CommissioningFlow::changed, this, &CommissioningWindow::showFlow);
    showFlow();
}

CommissioningWindow::~CommissioningWindow()
{
    m_flow->shutDown();
    disconnect(m_flow.get(), nullptr, this, nullptr);
}

QWidget* CommissioningWindow::makeSteps()
{
    auto* box = new QGroupBox(QStringLiteral("Шаги"), this);
    auto* grid = new QGridLayout(box);
    for (int step = 0; step < kCommissioningStepCount; ++step) {
        const auto which = static_cast<CommissioningStep>(step);
        grid->addWidget(
            new QLabel(QStringLiteral("%1. %2").arg(step + 1).arg(commissioningStepTitle(which)),
                       box),
            step, 0);
        m_steps[std::size_t(step)].state = new QLabel(box);
        m_steps[std::size_t(step)].state->setObjectName(
            QStringLiteral("stepState%1").arg(step + 1));
        m_steps[std::size_t(step)].reason = new QLabel(box);
        m_steps[std::size_t(step)].reason->setObjectName(
            QStringLiteral("stepReason%1").arg(step + 1));
        m_steps[std::size_t(step)].reason->setWordWrap(true);
        grid->addWidget(m_steps[std::size_t(step)].state, step, 1);
        grid->addWidget(m_steps[std::size_t(step)].reason, step, 2);
    }
    grid->setColumnStretch(2, 1);
    return box;
}

QWidget* CommissioningWindow::makeDetails()
{
    auto* box = new QGroupBox(QStringLiteral("УОО"), this);
    auto* layout = new QVBoxLayout(box);
    m_version = new QLabel(box);
    m_version->setObjectName(QStringLiteral("deviceVersion"));
    m_changes = new QListWidget(box);
    m_changes->setObjectName(QStringLiteral("deviceChanges"));
    m_changes->setMaximumHeight(110);
    auto* changesLabel = new QLabel(QStringLiteral("Что изменит запись:"), box);
    m_progress = new QProgressBar(box);
    m_progress->setObjectName(QStringLiteral("deviceProgress"));
    m_progress->setRange(0, kWindowDeviceStages);
    m_verdict = new QLabel(box);
    m_verdict->setObjectName(QStringLiteral("writeVerdict"));
    QFont large = m_verdict->font();
    large.setPointSizeF(large.pointSizeF() * 1.6);
    large.setBold(true);
    m_verdict->setFont(large);
    m_verdict->setWordWrap(true);
    m_hint = new QLabel(box);
    m_hint->setObjectName(QStringLiteral("silenceHint"));
    m_hint->setWordWrap(true);
    m_hint->setStyleSheet(QStringLiteral("color:#b3261e"));
    m_checklist = new QTreeWidget(box);
    m_checklist->setObjectName(QStringLiteral("walkChecklist"));
    m_checklist->setHeaderLabels({QStringLiteral("Проверка на объекте"),
                                  QStringLiteral("Состояние"), QStringLiteral("Что видно")});
    m_checklist->setRootIsDecorated(false);
    m_checklist->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_checklist->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    for (QWidget* widget : std::initializer_list<QWidget*>{m_version, changesLabel, m_changes,
                                                           m_progress, m_verdict, m_hint})
        layout->addWidget(widget);
    layout->addWidget(m_checklist, 1);
    return box;
}

QWidget* CommissioningWindow::makeQuestion()
{
    auto* box = new QWidget(this);
    auto* rows = new QVBoxLayout(box);
    rows->setContentsMargins(0, 0, 0, 0);
    m_question = new QLabel(box);
    m_question->setObjectName(QStringLiteral("flowQuestion"));
    m_question->setWordWrap(true);
    // Room for the longest list of what the walk test waits for, so the layout never clips it.
    m_question->setMinimumHeight(3 * m_question->fontMetrics().lineSpacing());
    m_question->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    rows->addWidget(m_question);
    auto* layout = new QHBoxLayout;
    rows->addLayout(layout);
    m_saveEdits = windowButton(QStringLiteral("Сохранить и продолжить"), "saveEditsButton", box);
    m_fixCard = windowButton(QStringLiteral("Исправить в редакторе"), "fixCardButton", box);
    m_confirmMismatch =
        windowButton(QStringLiteral("Записать всё равно"), "confirmMismatchButton", box);
    m_switchGeneration =
        windowButton(QStringLiteral("Сменить версию карточки"), "switchGenerationButton", box);
    m_jumperRemoved = windowButton(QStringLiteral("Продолжить"), "jumperRemovedButton", box);
    m_endWalkTest = windowButton(QStringLiteral("Закончить проверку"), "endWalkTestButton", box);
    connect(m_saveEdits, &QPushButton::clicked, m_flow.get(), &CommissioningFlow::saveEditsAndGoOn);
    connect(m_fixCard, &QPushButton::clicked, this, [this] {
        m_flow->fixInEditor();
        reject();
    });
    connect(m_confirmMismatch, &QPushButton::clicked, m_flow.get(),
            &CommissioningFlow::confirmMismatch);
    connect(m_switchGeneration, &QPushButton::clicked, m_flow.get(),
            &CommissioningFlow::switchCardGeneration);
    connect(m_jumperRemoved, &QPushButton::clicked, m_flow.get(),
            &CommissioningFlow::jumperRemoved);
    connect(m_endWalkTest, &QPushButton::clicked, m_flow.get(), &CommissioningFlow::endWalkTest);
    for (QPushButton* button : {m_saveEdits, m_fixCard, m_confirmMismatch, m_switchGeneration,
                                m_jumperRemoved, m_endWalkTest})
        layout->addWidget(button);
    layout->addStretch(1);
    return box;
}

QWidget* CommissioningWindow::makeButtons(const Demo& demo)
{
    auto* box = new QWidget(this);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    m_start = windowButton(QStringLiteral("Начать"), "startButton", box);
    m_resume = windowButton(QStringLiteral("Продолжить прерванную проверку"), "resumeButton", box);
    m_report = windowButton(QStringLiteral("Отчёт о проверке…"), "reportButton", box);
    auto* close = windowButton(QStringLiteral("Закрыть"), "closeButton", box);
    connect(m_start, &QPushButton::clicked, m_flow.get(), &CommissioningFlow::start);
    connect(m_resume, &QPushButton::clicked, m_flow.get(), &CommissioningFlow::resume);
    connect(m_report, &QPushButton::clicked, this, &CommissioningWindow::showReport);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(m_start);
    layout->addWidget(m_resume);
    if (demo.loopsAlarm) {
        m_demoLoopsAlarm = demo.loopsAlarm;
        m_demoLoops =
            windowButton(QStringLiteral("Демо: тревога по шлейфам"), "demoLoopsButton", box);
        connect(m_demoLoops, &QPushButton::clicked, this, &CommissioningWindow::demoLoopsAlarm);
        layout->addWidget(m_demoLoops);
    }
    if (demo.touchKey) {
        m_demoKey = windowButton(QStringLiteral("Поднести демо-ключ"), "demoKeyButton", box);
        connect(m_demoKey, &QPushButton::clicked, this, demo.touchKey);
        layout->addWidget(m_demoKey);
    }
    layout->addStretch(1);
    layout->addWidget(m_report);
    layout->addWidget(close);
    return box;
}

void CommissioningWindow::showFlow()
{
    const CommissioningFlow& flow = *m_flow;
    if (isCardUsed(flow.card()))
        m_cardLine->setText(
            QStringLiteral("Карточка № %1, код УОО %2, строка %3, версия прошивки %4")
                .arg(fieldText(flow.card().cardNumber))
                .arg(flow.card().deviceCode)
                .arg(flow.row())
                .arg(firmwareGenerationText(flow.card().firmwareVersion)));
    else
        m_cardLine->setText(QStringLiteral("Строка %1: карточка ещё не сохранена").arg(flow.row()));
    showSteps();
    showDevice();
    showWrite();
    showChecklist();
    showQuestion();
    const bool running = flow.isRunning();
    m_start->setText(flow.progress().status(CommissioningStep::Card).state == StepState::NotStarted
                         ? QStringLiteral("Начать")
                         : QStringLiteral("Начать заново"));
    m_start->setEnabled(!running);
    m_resume->setVisible(flow.canResume() && !running);
    m_report->setEnabled(flow.hasReport());
    for (QPushButton* demo : {m_demoLoops, m_demoKey}) {
        if (demo != nullptr)
            demo->setEnabled(flow.question() == FlowQuestion::Walking);
    }
}

void CommissioningWindow::showSteps()
{
    for (int step = 0; step < kCommissioningStepCount; ++step) {
        const StepStatus& status = m_flow->progress().status(static_cast<CommissioningStep>(step));
        m_steps[std::size_t(step)].state->setText(windowStateText(status.state));
        m_steps[std::size_t(step)].reason->setText(status.reason);
    }
}

void CommissioningWindow::showDevice()
{
    const auto& findings = m_flow->findings();
    m_changes->clear();
    if (!findings) {
        m_version->setText(QStringLiteral("Версия прошивки УОО: ещё не считана"));
        return;
    }
    m_version->setText(findings->versionLine);
    m_changes->addItem(changesHeading(findings->changes.size()));
    for (const FieldDifference& change : findings->changes)
        m_changes->addItem(changeLine(change));
}

void CommissioningWindow::showWrite()
{
    const CommissioningFlow& flow = *m_flow;
    const int stage = flow.deviceWorkStage();
    m_progress->setValue(
        std::min(stage > 0 ? stage - (flow.deviceBusy() ? 1 : 0) : 0, kWindowDeviceStages));
    m_progress->setFormat(windowStageText(stage));
    m_verdict->setText(flow.verdict());
    m_verdict->setStyleSheet(flow.verified() ? QStringLiteral("color:#1c7c32")
                                             : QStringLiteral("color:#b3261e"));
    m_hint->setText(flow.hint());
    m_hint->setVisible(!flow.hint().isEmpty());
}

void CommissioningWindow::showChecklist()
{
    m_checklist->clear();
    const auto& checklist = m_flow->checklist();
    if (!checklist)
        return;
    for (const ChecklistItem& item : checklist->items()) {
        QString state = stepStateText(item.status.state);
        if (!item.status.reason.isEmpty())
            state += QStringLiteral(": ") + item.status.reason;
        auto* row = new QTreeWidgetItem(m_checklist, {item.title, state, item.seen});
        row->setForeground(1, QColor(windowStateColour(item.status.state)));
    }
}

void CommissioningWindow::showQuestion()
{
    const FlowQuestion question = m_flow->question();
    m_saveEdits->setVisible(question == FlowQuestion::SaveEdits);
    m_fixCard->setVisible(question == FlowQuestion::FixCard);
    m_confirmMismatch->setVisible(question == FlowQuestion::ConfirmMismatch);
    m_switchGeneration->setVisible(question == FlowQuestion::ConfirmMismatch);
    m_jumperRemoved->setVisible(question == FlowQuestion::Jumper);
    m_endWalkTest->setVisible(question == FlowQuestion::Walking);
    QString text;
    switch (question) {
    case FlowQuestion::None: break;
    case FlowQuestion::SaveEdits:
        text = QStringLiteral(
            "В редакторе есть несохранённые изменения. Сохранить их и "
            "записать в УОО сохранённую карточку?");
        break;
    case FlowQuestion::FixCard:
        text = QStringLiteral("Поле с ошибкой выделено в редакторе.");
        break;
    case FlowQuestion::ConfirmMismatch:
        text = QStringLiteral(
            "Записать карточку в УОО другой версии прошивки или сменить версию "
            "карточки на версию УОО?");
        break;
    case FlowQuestion::Jumper:
        text = QStringLiteral(
            "Снимите перемычку программирования, передёрните питание УОО и "
            "нажмите «Продолжить».");
        break;
    case FlowQuestion::Walking:
        if (const auto& checklist = m_flow->checklist())
            text =
                QStringLiteral("Ожидается: ") + checklist->waitingFor().join(QStringLiteral("; "));
        break;
    }
    m_question->setText(text);
}

void CommissioningWindow::showReport()
{
    const auto& session = m_flow->session();
    if (!session)
        return;
    m_preview.show(reportFacts(m_flow->card(), m_flow->row(), *session, m_records,
                               m_clock.now().toMSecsSinceEpoch()),
                   this);
}

// Long enough for two state answers, which come once a second, to see the loops open.
void CommissioningWindow::demoLoopsAlarm()
{
    m_demoLoopsAlarm(true);
    QTimer::singleShot(kWindowDemoAlarmMs, this, [this] { m_demoLoopsAlarm(false); });
}

void CommissioningWindow::done(int result)
{
    // The outputs go off before the window goes.
    m_flow->shutDown();
    QDialog::done(result);
}

}  // namespace k5t
