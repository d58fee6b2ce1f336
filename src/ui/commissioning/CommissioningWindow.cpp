/*
 * Shows a commissioning flow to the installer and passes the answers back to it. The flow holds
 * the state of the work: its changed signal leads to showFlow, which redraws the steps, device
 * data, write result, checklist and question, and last picks the button that Enter presses. Clicks
 * go to the flow directly or through the window's own slots, which also reach the report preview
 * and the demo callbacks. The widgets are made in the constructor before the first redraw, because
 * the redraw relies on them. Closing shuts the flow down before the dialog ends.
 */
#include "CommissioningWindow.h"

#include "ReportPreview.h"
#include "commissioning/DeviceStepTexts.h"
#include "commissioning/FlowPrompt.h"
#include "commissioning/GenerationMismatch.h"
#include "commissioning/ReportFacts.h"
#include "data/FirmwareGeneration.h"
#include "data/Text1251.h"
#include "platform/Clock.h"
#include "report/RussianDate.h"
#include "ui/common/MessageService.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTextDocument>
#include <QTimer>
#include <QTreeWidget>

namespace k5t {

namespace {

// The full length of the progress bar; showWrite caps the flow's stage at it.
constexpr int kWindowDeviceStages = 3;
constexpr int kWindowDemoAlarmMs = 2500;
// A 1366×768 screen less a 40-pixel task bar leaves 728 pixels; the window with its title bar
// stays within 700 of them.
constexpr int kWindowWidth = 900;
constexpr int kWindowHeight = 640;
// The list shown takes the room: what the write changes before the walk test, the checklist
// during it. The changes stay above the progress, so they keep at least a few lines.
constexpr int kListStretch = 100;
constexpr int kChangesLeastLines = 4;

// Shared by the step labels and the checklist, so a state has the same colour in both. A value
// outside the enumerators gives an empty string.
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
    // The label recognises the markup as rich text, which lets the colour and the bold type travel
    // with the text instead of needing a style sheet for each label.
    return QStringLiteral("<b style=\"color:%1\">%2</b>")
        .arg(windowStateColour(state), stepStateText(state));
}

// «Начать», «Начать заново», or with «Сохранить и» before it while the editor holds edits.
QString startText(bool first, bool saveFirst)
{
    // Kept in lower case so that it can follow «Сохранить и»; standing alone it gets a capital
    // first letter, so «начать заново» becomes «Начать заново».
    const QString start = first ? QStringLiteral("начать") : QStringLiteral("начать заново");
    if (saveFirst)
        return QStringLiteral("Сохранить и ") + start;
    return start.at(0).toUpper() + start.mid(1);
}

QPushButton* windowButton(const QString& text, const char* name, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

}  // namespace

// The flow is moved into m_flow before the body runs, so the body has to use the member; the
// parameter is empty by then. The closing showFlow draws the state the flow already has, without
// waiting for its first signal.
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
    resize(kWindowWidth, kWindowHeight);
    connect(m_flow.get(), &CommissioningFlow::changed, this, &CommissioningWindow::showFlow);
    showFlow();
}

// The flow is shut down while the window is still whole, so a change it signals meanwhile can
// still be drawn. After that the connection is cut, because the members are destroyed next and a
// late signal would reach a half-destroyed window. When the window was closed through done, this
// is the second call of shutDown, which therefore has to bear being repeated.
CommissioningWindow::~CommissioningWindow()
{
    m_flow->shutDown();
    disconnect(m_flow.get(), nullptr, this, nullptr);
}

// The number of a step is at once its enum value, its index in m_steps and its grid row, so the
// enumerators have to run from 0 without gaps in the order shown. Titles and object names count
// from one: step 0 is shown as "1." and its labels are stepState1 and stepReason1.
QWidget* CommissioningWindow::makeSteps()
{
    auto* box = new QGroupBox(QStringLiteral("Шаги"), this);
    auto* grid = new QGridLayout(box);
    for (int step = 0; step < kCommissioningStepCount; ++step) {
        const auto which = static_cast<CommissioningStep>(step);
        const QString title =
            QStringLiteral("%1. %2").arg(step + 1).arg(commissioningStepTitle(which));
        grid->addWidget(new QLabel(title, box), step, 0);
        m_steps[std::size_t(step)].state = new QLabel(box);
        m_steps[std::size_t(step)].state->setObjectName(
            QStringLiteral("stepState%1").arg(step + 1));
        // A screen reader names each by its step, not by the box around them all.
        m_steps[std::size_t(step)].state->setAccessibleName(title + QStringLiteral(": состояние"));
        m_steps[std::size_t(step)].reason = new QLabel(box);
        m_steps[std::size_t(step)].reason->setObjectName(
            QStringLiteral("stepReason%1").arg(step + 1));
        m_steps[std::size_t(step)].reason->setAccessibleName(title + QStringLiteral(": причина"));
        m_steps[std::size_t(step)].reason->setWordWrap(true);
        grid->addWidget(m_steps[std::size_t(step)].state, step, 1);
        grid->addWidget(m_steps[std::size_t(step)].reason, step, 2);
    }
    // Spare width goes to the reasons, which wrap; titles and states keep the width they need.
    grid->setColumnStretch(2, 1);
    return box;
}

// Makes the widgets for the whole course of the work at once. Which of them are seen is decided
// later, by showDevice, showWrite and showChecklist.
QWidget* CommissioningWindow::makeDetails()
{
    auto* box = new QGroupBox(QStringLiteral("УОО"), this);
    auto* layout = new QVBoxLayout(box);
    m_version = new QLabel(box);
    m_version->setObjectName(QStringLiteral("deviceVersion"));
    m_changes = new QListWidget(box);
    m_changes->setObjectName(QStringLiteral("deviceChanges"));
    m_changes->setMinimumHeight(kChangesLeastLines * m_changes->fontMetrics().lineSpacing());
    m_changesLabel = new QLabel(QStringLiteral("Что изменит запись:"), box);
    m_changesLabel->setBuddy(m_changes);
    m_progress = new QProgressBar(box);
    m_progress->setObjectName(QStringLiteral("deviceProgress"));
    m_progress->setRange(0, kWindowDeviceStages);
    m_verdict = new QLabel(box);
    m_verdict->setObjectName(QStringLiteral("writeVerdict"));
    QFont large = m_verdict->font();
    // Scaled from the label's own font, so it follows the system's setting: 10 points become 16.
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
    layout->addWidget(m_version);
    layout->addWidget(m_changesLabel);
    layout->addWidget(m_changes, kListStretch);
    for (QWidget* widget : std::initializer_list<QWidget*>{m_progress, m_verdict, m_hint})
        layout->addWidget(widget);
    layout->addWidget(m_checklist, kListStretch);
    // The changes and the checklist are never shown together, so the one in view gets 100 parts of
    // the spare height against 1 for this stretch. With neither in view the stretch takes the room
    // and keeps the other widgets at the top.
    layout->addStretch(1);
    return box;
}

// Makes the buttons for all the questions in one row; showQuestion then shows those that fit the
// current question. Hidden ones take no room, so the visible ones close up on the left.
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
    m_switchOffLeft = windowButton(QStringLiteral("Выключить"), "switchOffLeftButton", box);
    m_saveEdits = windowButton(QStringLiteral("Сохранить и продолжить"), "saveEditsButton", box);
    m_fixCard = windowButton(QStringLiteral("Исправить в редакторе"), "fixCardButton", box);
    m_confirmMismatch =
        windowButton(QStringLiteral("Записать всё равно"), "confirmMismatchButton", box);
    m_switchGeneration =
        windowButton(QStringLiteral("Сменить версию карточки"), "switchGenerationButton", box);
    m_jumperRemoved = windowButton(QStringLiteral("Продолжить"), "jumperRemovedButton", box);
    m_endWalkTest = windowButton(QStringLiteral("Закончить проверку"), "endWalkTestButton", box);
    // Enter answers the output held on; it never ends the walk test by accident.
    m_endWalkTest->setAutoDefault(false);
    m_works = windowButton(QStringLiteral("Работает"), "worksButton", box);
    m_notWorking = windowButton(QStringLiteral("Не работает"), "notWorkingButton", box);
    m_bindKeyButton = windowButton(QStringLiteral("Привязать к карточке…"), "bindKeyButton", box);
    m_bindKeyButton->setAutoDefault(false);
    // The flow is the receiver here, so the connection ends with it. That matters on destruction:
    // the flow goes with the window's members, before the child buttons do.
    connect(m_works, &QPushButton::clicked, m_flow.get(), [this] { m_flow->answerHeld(true); });
    connect(m_notWorking, &QPushButton::clicked, m_flow.get(),
            [this] { m_flow->answerHeld(false); });
    connect(m_bindKeyButton, &QPushButton::clicked, this, &CommissioningWindow::bindForeignKey);
    connect(m_switchOffLeft, &QPushButton::clicked, m_flow.get(),
            &CommissioningFlow::switchOffLeft);
    connect(m_saveEdits, &QPushButton::clicked, m_flow.get(), &CommissioningFlow::saveEditsAndGoOn);
    connect(m_fixCard, &QPushButton::clicked, this, [this] {
        // The flow has to be told first: reject leads to done, which shuts it down.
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
    for (QPushButton* button :
         {m_works, m_notWorking, m_switchOffLeft, m_saveEdits, m_fixCard, m_confirmMismatch,
          m_switchGeneration, m_jumperRemoved, m_bindKeyButton, m_endWalkTest})
        layout->addWidget(button);
    layout->addStretch(1);
    return box;
}

// Makes the bottom row. A demo button is made just when its callback is given; otherwise its
// pointer stays null, and showFlow tests for that.
QWidget* CommissioningWindow::makeButtons(const Demo& demo)
{
    auto* box = new QWidget(this);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    m_start = windowButton(QStringLiteral("Начать"), "startButton", box);
    m_resume = windowButton(QStringLiteral("Продолжить прерванную проверку"), "resumeButton", box);
    m_report = windowButton(QStringLiteral("Отчёт о проверке…"), "reportButton", box);
    m_saveReport =
        windowButton(QStringLiteral("Сохранить отчёт в PDF…"), "saveReportPdfButton", box);
    m_close = windowButton(QStringLiteral("Закрыть"), "closeButton", box);
    // Enter goes on with the step, even from «Закрыть»; closing takes a click, Space or Esc.
    m_close->setAutoDefault(false);
    connect(m_start, &QPushButton::clicked, this, &CommissioningWindow::startFlow);
    connect(m_resume, &QPushButton::clicked, m_flow.get(), &CommissioningFlow::resume);
    connect(m_report, &QPushButton::clicked, this, &CommissioningWindow::showReport);
    connect(m_saveReport, &QPushButton::clicked, this, &CommissioningWindow::saveReport);
    // Goes through reject and so through done, which asks before a write is broken off.
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(m_start);
    layout->addWidget(m_resume);
    if (demo.loopsAlarm) {
        // Kept as a member because demoLoopsAlarm needs it twice, to raise the alarm and later to
        // end it. The key's callback is needed by its connection alone, which holds a copy.
        m_demoLoopsAlarm = demo.loopsAlarm;
        m_demoLoops =
            windowButton(QStringLiteral("Демо: тревога по шлейфам"), "demoLoopsButton", box);
        m_demoLoops->setAutoDefault(false);
        connect(m_demoLoops, &QPushButton::clicked, this, &CommissioningWindow::demoLoopsAlarm);
        layout->addWidget(m_demoLoops);
    }
    if (demo.touchKey) {
        m_demoKey = windowButton(QStringLiteral("Поднести демо-ключ"), "demoKeyButton", box);
        m_demoKey->setAutoDefault(false);
        connect(m_demoKey, &QPushButton::clicked, this, demo.touchKey);
        layout->addWidget(m_demoKey);
    }
    layout->addStretch(1);
    layout->addWidget(m_report);
    layout->addWidget(m_saveReport);
    layout->addWidget(m_close);
    return box;
}

// Redraws the whole window from the flow on each change, so no part depends on what was shown
// before except the focus and the remembered version line.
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
    // The card step still being untouched marks a first start; once it has any other state the
    // button offers to start again.
    m_start->setText(
        startText(flow.progress().status(CommissioningStep::Card).state == StepState::NotStarted,
                  flow.editsUnsaved()));
    // While the flow asks about outputs left on, neither a new start nor a resumed check is
    // allowed; the question has to be answered first.
    const bool leftOn = flow.question() == FlowQuestion::SwitchOffLeft;
    m_start->setEnabled(!running && !leftOn);
    m_resume->setVisible(flow.canResume() && !running);
    m_resume->setEnabled(!leftOn);
    m_report->setEnabled(flow.hasReport());
    m_saveReport->setEnabled(flow.hasReport());
    // The demo actions stand in for what the installer does at the loops and keys, so they work
    // during the walk test alone.
    for (QPushButton* demo : {m_demoLoops, m_demoKey}) {
        if (demo != nullptr)
            demo->setEnabled(flow.question() == FlowQuestion::Walking);
    }
    // Comes last, because the choice of button depends on whether the resume button and the
    // checklist are visible, which the calls above have just set.
    showGoOn();
}

// What Enter does at each point is to go on: the answer the step waits for (the output held on
// works), the next thing to do once the flow stands, and nothing while the device works or the
// walk test waits for the installer at the loops and keys.
QPushButton* CommissioningWindow::goOnButton() const
{
    const CommissioningFlow& flow = *m_flow;
    switch (flow.question()) {
    case FlowQuestion::SaveEdits: return m_saveEdits;
    case FlowQuestion::FixCard: return m_fixCard;
    // Enter takes the change of the card's version, not the write in spite of the mismatch; that
    // one needs a deliberate choice of its button.
    case FlowQuestion::ConfirmMismatch: return m_switchGeneration;
    case FlowQuestion::Jumper: return m_jumperRemoved;
    case FlowQuestion::Walking: return flow.heldItem() != nullptr ? m_works : nullptr;
    case FlowQuestion::SwitchOffLeft: return m_switchOffLeft;
    // These two have no button of their own here, so the state of the flow decides below.
    case FlowQuestion::OfferResume:
    case FlowQuestion::None: break;
    }
    if (flow.isRunning())
        return nullptr;
    // A check that has a report comes before resuming or starting, so Enter on a finished check
    // saves the paper and does not begin a new one.
    if (flow.hasReport())
        return m_saveReport;
    // isVisibleTo rather than isVisible: the first redraw runs in the constructor, when the window
    // is not on the screen and isVisible would be false for every child.
    if (m_resume->isVisibleTo(this))
        return m_resume;
    return m_start;
}

// The focus goes to the step's button when the step changes, and stays where the installer put it
// while the step goes on.
void CommissioningWindow::showGoOn()
{
    QPushButton* goOn = goOnButton();
    // Goes over all the buttons so that the former default loses its mark. With goOn null none is
    // left as default.
    for (QPushButton* button : findChildren<QPushButton*>())
        button->setDefault(button == goOn);
    // Redraws come often during a step; without this return each would pull the focus back to the
    // button.
    if (goOn == m_goOn)
        return;
    m_goOn = goOn;
    if (goOn != nullptr)
        goOn->setFocus();
    else if (m_checklist->isVisibleTo(this))
        m_checklist->setFocus();
    else
        m_progress->setFocus();
}

// Reads the states in the same order in which makeSteps laid out the labels. An empty reason
// clears one left from an earlier run.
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
    // Cleared before the early return below, so changes from an earlier read do not stay in the
    // list.
    m_changes->clear();
    // Once the walk test is on, what the write changed is history; the checklist needs the room.
    const bool changesShown = findings.has_value() && !m_flow->checklist().has_value();
    m_changesLabel->setVisible(changesShown);
    m_changes->setVisible(changesShown);
    if (!findings) {
        // A device step that has passed although there are no findings means that the check was
        // resumed: the step's result was carried over but not what was read.
        const bool resumed =
            m_flow->progress().status(CommissioningStep::Device).state == StepState::Passed;
        m_version->setText(resumed ? resumedVersionLine()
                                   : QStringLiteral("Версия прошивки УОО: ещё не считана"));
        return;
    }
    m_version->setText(findings->versionLine);
    // The heading is a row of the list itself, so three changes make four rows, and an empty set
    // of changes still shows the heading.
    m_changes->addItem(changesHeading(findings->changes.size()));
    for (const FieldDifference& change : findings->changes)
        m_changes->addItem(changeLine(change));
}

// A check taken up again skips the device read: the version is the one the device told at its
// latest read in the journal, asked for once.
QString CommissioningWindow::resumedVersionLine()
{
    // showDevice runs on each redraw, so the finished line is remembered to keep the journal from
    // being searched every time. The text for a missing read is remembered too.
    if (!m_resumedVersion) {
        const std::optional<ReadBackComparison> read =
            m_records.latestReadBack(m_flow->card(), m_flow->row());
        // A read without a version counts as no read. Both texts go into one arg call, which fills
        // the places in a single pass, so a percent sign in the device's version is not taken for
        // a place.
        m_resumedVersion =
            read && !read->deviceVersion.isEmpty()
                ? QStringLiteral("%1; считана %2, до перерыва")
                      .arg(deviceVersionLine(read->deviceVersion),
                           russianDateTimeText(sessionMoment(read->readAtMs)))
                : QStringLiteral("Версия прошивки УОО: не считывалась после перерыва");
    }
    return *m_resumedVersion;
}

void CommissioningWindow::showWrite()
{
    const CommissioningFlow& flow = *m_flow;
    const int stage = flow.deviceWorkStage();
    // A stage still being worked on does not count as done: stage 2 shows 1 while the device is
    // busy and 2 once it is idle. Before any work the stage is 0 and the bar is empty; a stage
    // above 3 is held at 3, as the bar ignores values outside its range.
    m_progress->setValue(
        std::min(stage > 0 ? stage - (flow.deviceBusy() ? 1 : 0) : 0, kWindowDeviceStages));
    m_progress->setFormat(flow.deviceWorkText());
    m_verdict->setText(flow.verdict());
    // Green needs a write that the flow reports as verified; a verdict in any other case is red.
    m_verdict->setStyleSheet(flow.verified() ? QStringLiteral("color:#1c7c32")
                                             : QStringLiteral("color:#b3261e"));
    m_hint->setText(flow.hint());
    // Hidden when empty, so that it leaves no gap in the layout.
    m_hint->setVisible(!flow.hint().isEmpty());
}

// Builds the rows anew on each redraw. The old items are deleted by the clearing, so no pointer to
// a row may be kept from one redraw to the next.
void CommissioningWindow::showChecklist()
{
    m_checklist->clear();
    const auto& checklist = m_flow->checklist();
    m_checklist->setVisible(checklist.has_value());
    if (!checklist)
        return;
    for (const ChecklistItem& item : checklist->items()) {
        // The reason joins the state in one column, as in "state: reason"; without a reason the
        // colon is left out too.
        QString state = stepStateText(item.status.state);
        if (!item.status.reason.isEmpty())
            state += QStringLiteral(": ") + item.status.reason;
        // Made with the tree as its parent, which adds the row and takes ownership of it.
        auto* row = new QTreeWidgetItem(m_checklist, {item.title, state, item.seen});
        row->setForeground(1, QColor(windowStateColour(item.status.state)));
    }
}

// Ties the visible buttons to the question. A mismatch shows two ways on, to write anyway or to
// change the card's version; an offer to resume shows none here, because its button stands in the
// bottom row.
void CommissioningWindow::showQuestion()
{
    const FlowQuestion question = m_flow->question();
    m_switchOffLeft->setVisible(question == FlowQuestion::SwitchOffLeft);
    m_saveEdits->setVisible(question == FlowQuestion::SaveEdits);
    m_fixCard->setVisible(question == FlowQuestion::FixCard);
    m_confirmMismatch->setVisible(question == FlowQuestion::ConfirmMismatch);
    m_switchGeneration->setVisible(question == FlowQuestion::ConfirmMismatch);
    m_jumperRemoved->setVisible(question == FlowQuestion::Jumper);
    m_endWalkTest->setVisible(question == FlowQuestion::Walking);
    // An item held on counts during the walk test alone; under any other question its two answers
    // stay hidden.
    const ChecklistItem* held = question == FlowQuestion::Walking ? m_flow->heldItem() : nullptr;
    m_works->setVisible(held != nullptr);
    m_notWorking->setVisible(held != nullptr);
    m_bindKeyButton->setVisible(question == FlowQuestion::Walking && foreignKey() != nullptr);
    // Forgetting the title when nothing is held makes the same output count as new when it is held
    // again, so it gets the focus once more.
    if (held != nullptr)
        showHeldQuestion(*held);
    else
        m_heldShown.clear();
    m_question->setText(flowPrompt(*m_flow).text);
}

// One action per output: the answer that lets the walk test go on is the default, under the
// installer's finger.
void CommissioningWindow::showHeldQuestion(const ChecklistItem& held)
{
    // For this kind the installer confirms that a message arrived, not that an output works, so
    // the same two buttons carry other words.
    const bool sim = held.kind == ChecklistKind::Sim;
    m_works->setText(sim ? QStringLiteral("Сообщение получено") : QStringLiteral("Работает"));
    m_notWorking->setText(sim ? QStringLiteral("Не получено") : QStringLiteral("Не работает"));
    // When one output follows another directly, the button for Enter stays the same and showGoOn
    // leaves the focus alone, so it is moved here. Redraws for the same output leave the focus
    // where the installer put it.
    if (held.title != m_heldShown)
        m_works->setFocus();
    m_heldShown = held.title;
}

// Finds the key that the bind button would act on: the first unknown one in the checklist. There
// is none without a bind callback, before the walk test has a checklist, or for a firmware version
// without partitions. The pointer leads into the checklist and is good until that changes.
const ChecklistItem* CommissioningWindow::foreignKey() const
{
    const auto& checklist = m_flow->checklist();
    if (!m_bindKey || !checklist || !hasPartitions(m_flow->card().firmwareVersion))
        return nullptr;
    for (const ChecklistItem& item : checklist->items()) {
        if (item.kind == ChecklistKind::UnknownKey)
            return &item;
    }
    return nullptr;
}

void CommissioningWindow::bindForeignKey()
{
    // Looked up again at the click, so it does not rely on a pointer from the last redraw.
    const ChecklistItem* key = foreignKey();
    if (key == nullptr)
        return;
    // Copied out before the callback runs: if the checklist changes meanwhile, the item that key
    // points to may be gone.
    const KeyCode code = key->keyCode;
    // The flow is told of new keys just when the callback reports that the binding was made.
    if (m_bindKey(code))
        m_flow->cardKeysChanged();
}

// The button says that it saves the editor's edits, so the flow need not ask again.
void CommissioningWindow::startFlow()
{
    // Noted before the start, because it has to match what the button said when it was pressed.
    // Afterwards the save question alone is answered for the installer; any other question stays
    // open.
    const bool saveFirst = m_flow->editsUnsaved();
    m_flow->start();
    if (saveFirst && m_flow->question() == FlowQuestion::SaveEdits)
        m_flow->saveEditsAndGoOn();
}

// Gathers the facts anew for each report, with the present moment as its time. Without a session
// there is nothing to report, and both callers then do nothing.
std::optional<CommissioningFacts> CommissioningWindow::checkFacts() const
{
    const auto& session = m_flow->session();
    if (!session)
        return std::nullopt;
    return reportFacts(m_flow->card(), m_flow->row(), *session, m_records,
                       m_clock.now().toMSecsSinceEpoch());
}

void CommissioningWindow::showReport()
{
    if (const std::optional<CommissioningFacts> facts = checkFacts())
        m_preview.show(*facts, this);
}

// The paper the installer leaves with, without going through the preview.
void CommissioningWindow::saveReport()
{
    const std::optional<CommissioningFacts> facts = checkFacts();
    if (!facts)
        return;
    const std::unique_ptr<QTextDocument> report = commissioningReport(*facts);
    (void)m_preview.saveAsPdf(*report, *facts, this);
}

// Long enough for two state answers, which come once a second, to see the loops open.
void CommissioningWindow::demoLoopsAlarm()
{
    m_demoLoopsAlarm(true);
    // With the window as context, Qt drops the call once the window is gone, so the lambda does
    // not touch a destroyed object.
    QTimer::singleShot(kWindowDemoAlarmMs, this, [this] { m_demoLoopsAlarm(false); });
}

// Esc, the close button and the title bar's cross all end up here through reject, so the question
// about an unfinished write is asked in one place. Declining returns before the base class is
// called, and the window stays open with the flow still running.
void CommissioningWindow::done(int result)
{
    if (m_flow->writing()
        && !m_preview.messages().confirm(
            QStringLiteral("Пусконаладка УОО"),
            QStringLiteral(
                "Запись не закончена: УОО может остаться с неполной настройкой. Прервать?")))
        return;
    // The outputs go off before the window goes.
    m_flow->shutDown();
    QDialog::done(result);
}

}  // namespace k5t
