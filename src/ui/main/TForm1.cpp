#include "TForm1.h"

#include "ui_TForm1.h"

#include "CardEditorBinding.h"
#include "CardListModel.h"
#include "CardListText.h"
#include "EditorRules.h"
#include "EditorSettings.h"
#include "NetworkSheets.h"
#include "OutputPages.h"
#include "ProgramVersion.h"
#include "data/CardOptions.h"
#include "ui/common/MessageService.h"

#include <QCloseEvent>
#include <QFocusEvent>
#include <QHeaderView>
#include <QPaintEvent>
#include <QScreen>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <array>

namespace k5t {

namespace {

constexpr int kClientWidth = 974;
constexpr int kClientHeight = 580;
constexpr int kRowHeight = 20;
constexpr int kColumnWidths[kCardListColumnCount] = {64, 59, 101, 435, 144, 131};
constexpr int kObjectColumn = 3;
constexpr int kProgressTimerMs = 100;
constexpr int kSearchSlotsPerStep = 250;  // a few milliseconds: typing never waits for a step
constexpr int kVisibleOutputPages = 2;    // "Out2" keeps its page but never shows its tab

}  // namespace

TForm1::TForm1(CardDatabase& database, MessageService& messages, Clock& clock, QWidget* parent)
    : QWidget(parent),
      m_ui(std::make_unique<Ui::TForm1>()),
      m_database(database),
      m_messages(messages),
      m_clock(clock),
      m_search(database),
      m_jobs(std::make_unique<JobController>(database, messages, clock))
{
    // The window was laid out for a narrow face of 8 points; a condensed one keeps its captions
    // whole where the system's default face is wide. It is set before the controls exist, so that
    // none of them is laid out in another face first.
    QFont narrow = font();
    narrow.setPointSize(8);
    narrow.setStretch(QFont::SemiCondensed);
    setFont(narrow);
    m_ui->setupUi(this);
    setUpTabPages();
    m_controls = editorControls(*m_ui);
    m_rules = new EditorRules(m_controls, this);
    m_binding = std::make_unique<CardEditorBinding>(*this, m_controls, *m_rules);
    setUpWindow();
    setUpCardList();
    setUpPages();
    setUpPictures();
    connectControls();
    connectJobs();
    setUpSharedBase();
    m_database.currentIndex = -1;
    loadCards();
}

TForm1::~TForm1()
{
    // A job still running uses the cable and hands back into this window: it goes first.
    stopJobsAndWait();
    // The child widgets outlive this body, and a page control emits its page changes while it
    // takes its pages down: none of those last signals may reach the rules or this window.
    delete m_rules;
    m_rules = nullptr;
    for (QObject* child : findChildren<QObject*>())
        child->disconnect(this);
}

void TForm1::setUpWindow()
{
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint);
    setFixedSize(kClientWidth, kClientHeight);
    setWindowTitle(
        windowTitle().replace(QLatin1String("VERSION"), QString::fromLatin1(kProgramVersion)));
    if (const QScreen* display = screen())
        move(display->availableGeometry().center() - rect().center());

    m_timer1 = new QTimer(this);
    m_timer1->setObjectName(QStringLiteral("Timer1"));
    m_timer1->setInterval(kProgressTimerMs);

    // The search's texts are made in small steps once the window has been drawn, while the user
    // looks at it, so neither the first frame nor the first letter typed waits for all of them.
    m_searchPreparation = new QTimer(this);
    m_searchPreparation->setInterval(0);
    connect(m_searchPreparation, &QTimer::timeout, this, [this] {
        if (m_search.prepareTexts(kSearchSlotsPerStep))
            m_searchPreparation->stop();
    });
}

void TForm1::setUpCardList()
{
    QTableView& grid = *m_ui->SetsGrid;
    grid.horizontalHeader()->setFixedHeight(kRowHeight);
    // The rows' header is set up before the model comes, so that its 9000 sections are laid out
    // once, at their final height.
    grid.verticalHeader()->hide();
    grid.verticalHeader()->setMinimumSectionSize(kRowHeight);
    grid.verticalHeader()->setDefaultSectionSize(kRowHeight);
    grid.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_listModel = new CardListModel(m_database, this);
    grid.setModel(m_listModel);
    grid.setSelectionBehavior(QAbstractItemView::SelectRows);
    grid.setSelectionMode(QAbstractItemView::SingleSelection);
    grid.setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    grid.setWordWrap(false);
    // A column is at least as wide as its title needs in this face, so no title is cut; the
    // object's column, the widest, gives up what that takes and fills what is left.
    QHeaderView& titles = *grid.horizontalHeader();
    for (int column = 0; column < kCardListColumnCount; ++column)
        grid.setColumnWidth(column,
                            std::max(kColumnWidths[column], titles.sectionSizeHint(column)));
    titles.setSectionResizeMode(kObjectColumn, QHeaderView::Stretch);
}

// Each page made once, in place in its tab widget, so that its controls are made in this face.
void TForm1::setUpTabPages()
{
    Ui::TForm1& form = *m_ui;
    form.MainGSM_Sheet->setUp();
    form.Add_GSM_Sheet->setUp();
    form.SMS_Sheet->setUp();
    form.UpdateSheet->setUp();
    form.Res_Pcn_Sheet->setUp();
    form.Bal_Sheet->setUp();
    form.Out1Page->setUp();
    form.BuzzerPage->setUp();
    form.Out2Page->setUp();
}

void TForm1::setUpPages()
{
    m_ui->GroupBox5->setVisible(true);
    m_ui->GroupBox7->setVisible(true);
    m_ui->GroupBox1->setEnabled(false);
    QTabWidget& network = *m_ui->PageControl1;
    for (QWidget* sheet : editedNetworkSheets())
        sheet->setEnabled(false);
    // The balance page was dropped from the device: its tab never shows.
    network.setTabVisible(network.indexOf(m_ui->Bal_Sheet), false);
    QTabWidget& outputs = *m_ui->PageControl2;
    for (int page = 0; page < outputs.count(); ++page) {
        outputs.setTabVisible(page, page < kVisibleOutputPages);
        outputs.widget(page)->setEnabled(false);
    }
}

// The sheets of "Настройки сети" that edit mode opens and closes one by one.
std::array<QWidget*, 5> TForm1::editedNetworkSheets() const
{
    return {m_ui->MainGSM_Sheet, m_ui->Add_GSM_Sheet, m_ui->SMS_Sheet, m_ui->UpdateSheet,
            m_ui->Res_Pcn_Sheet};
}

void TForm1::setUpPictures()
{
    const QStyle& look = *style();
    m_ui->Image1->setPixmap(look.standardIcon(QStyle::SP_ComputerIcon).pixmap(28, 28));
    m_ui->SpeedButton3->setIcon(look.standardIcon(QStyle::SP_ArrowForward));
    m_ui->SpeedButton3->setAutoRaise(true);
    m_ui->BitBtn1->setIcon(look.standardIcon(QStyle::SP_FileDialogDetailedView));
    m_ui->BitBtn2->setIcon(look.standardIcon(QStyle::SP_DialogSaveButton));
    m_ui->BitBtn3->setIcon(look.standardIcon(QStyle::SP_TrashIcon));
    m_ui->ExitBtn->setIcon(look.standardIcon(QStyle::SP_DialogCloseButton));
}

void TForm1::connectControls()
{
    connect(m_ui->SetsGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TForm1::SetsGridClick);
    // A click on the row that is already current moves nothing, yet it must still set where the
    // next search starts.
    connect(m_ui->SetsGrid, &QAbstractItemView::clicked, this, &TForm1::SetsGridClick);
    connect(m_ui->BitBtn1, &QPushButton::clicked, this, &TForm1::BitBtn1Click);
    connect(m_ui->BitBtn2, &QPushButton::clicked, this, &TForm1::BitBtn2Click);
    connect(m_ui->BitBtn3, &QPushButton::clicked, this, &TForm1::BitBtn3Click);
    connect(m_ui->SearchEdit, &QLineEdit::textChanged, this, &TForm1::SearchEditChange);
    connect(m_ui->SearchEdit, &QLineEdit::returnPressed, this, &TForm1::findNext);
    m_ui->SearchEdit->installEventFilter(this);
    connect(m_ui->SpeedButton3, &QToolButton::clicked, this, &TForm1::SpeedButton3Click);
    connect(m_ui->ctrlWinBtn, &QPushButton::clicked, this, &TForm1::ctrlWinBtnClick);
    connect(m_ui->keysWinBtn, &QPushButton::clicked, this, &TForm1::keysWinBtnClick);
    connect(m_ui->ExitBtn, &QPushButton::clicked, this, &TForm1::ExitBtnClick);
    connect(m_ui->ProgBtn, &QPushButton::clicked, this, &TForm1::ProgBtnClick);
    connect(m_ui->SpeedButton1, &QPushButton::clicked, this, &TForm1::SpeedButton1Click);
    connect(m_timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
}

void TForm1::loadCards()
{
    (void)m_database.load();  // a file that could not be read is reported by start-up
    selectListRow(1);
    SetsGridClick();
}

void TForm1::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    if (!m_searchPreparationBegun) {
        m_searchPreparationBegun = true;
        m_searchPreparation->start();
    }
}

void TForm1::reportUnreadableDatabase()
{
    if (const auto& unreadable = m_database.unreadableFile())
        m_messages.inform(QStringLiteral("Внимание"), unreadableFileMessage(*unreadable),
                          MessageIcon::Warning);
    if (const QString& problem = m_database.loadProblem(); !problem.isEmpty()) {
        showBaseNotice(problem.section(QLatin1Char('\n'), 0, 0), true);
        m_messages.inform(QStringLiteral("Внимание"),
                          problem
                              + QStringLiteral("\n\nКарточки будут прочитаны, как только "
                                               "сервер станет доступен."),
                          MessageIcon::Warning);
    }
}

void TForm1::setKeysWindowOpener(WindowOpener opener)
{
    m_keysWindowOpener = std::move(opener);
}

void TForm1::setControlWindowOpener(WindowOpener opener)
{
    m_controlWindowOpener = std::move(opener);
}

void TForm1::selectListRow(int row)
{
    const QModelIndex index = m_listModel->index(slotOfRow(row), 0);
    m_ui->SetsGrid->selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_ui->SetsGrid->scrollTo(index);
}

void TForm1::SetsGridClick()
{
    const QModelIndex current = m_ui->SetsGrid->currentIndex();
    if (!current.isValid())
        return;
    const int slot = current.row();  // the model has one row per slot
    m_searchPosition = rowOfSlot(slot);
    if (slot != m_database.currentIndex) {
        m_database.select(slot);
        showCard(slot);
    }
}

bool TForm1::currentCardHasPartitions() const
{
    const int slot = m_database.currentIndex;
    return m_database.holdsCard(slot)
           && (m_database.card(slot).optionFlags & OptionFlag::PartitionSupport) != 0;
}

void TForm1::setEditMode(bool on)
{
    m_ui->GroupBox1->setEnabled(on);
    for (QWidget* sheet : editedNetworkSheets())
        sheet->setEnabled(on);
    for (int page = 0; page < m_ui->PageControl2->count(); ++page)
        m_ui->PageControl2->widget(page)->setEnabled(on);
    m_ui->BitBtn2->setEnabled(on);
    m_ui->BitBtn3->setEnabled(on);
    for (QWidget* viewing :
         std::initializer_list<QWidget*>{m_ui->ProgBtn, m_ui->SpeedButton1, m_ui->SetsGrid,
                                         m_ui->SearchEdit, m_ui->SpeedButton3, m_ui->ctrlWinBtn})
        viewing->setEnabled(!on);
    m_ui->keysWinBtn->setEnabled(!on && currentCardHasPartitions());
    m_ui->BitBtn1->setText(on ? QStringLiteral("Отменить редактирование")
                              : QStringLiteral("Включить редактирование"));
    holdOpenCard();
    if (!on)
        endCardChangeNotice();
}

void TForm1::BitBtn1Click()
{
    if (!m_editMode) {
        m_editMode = true;
        setEditMode(true);
        return;
    }
    if (!m_messages.confirm(
            QStringLiteral("Внимание"),
            QStringLiteral("Все изменения будут утеряны. Отменить редактирование?")))
        return;
    m_editMode = false;
    showCard(m_database.currentIndex);
    setEditMode(false);
}

void TForm1::BitBtn2Click()
{
    if (!validateCard())
        return;
    storeCard(m_database.currentIndex);
    if (m_database.storage()) {
        saveToSharedBase();
        return;
    }
    m_editMode = false;
    setEditMode(false);
    m_databaseChanged = true;
    (void)m_database.save(m_messages);  // a failed write has told the user already
}

void TForm1::BitBtn3Click()
{
    if (!m_messages.confirm(QStringLiteral("Внимание"),
                            QStringLiteral("Вы точно хотите удалить запись безвозвратно?")))
        return;
    m_database.clear(m_database.currentIndex);
    showCard(m_database.currentIndex);
    m_editMode = false;
    setEditMode(false);
    (void)m_database.save(m_messages);
    // On a shared base the deletion may have been refused or not reached the server.
    if (m_database.storage())
        showCard(m_database.currentIndex);
}

void TForm1::SearchEditClick()
{
    m_ui->SearchEdit->selectAll();
}

void TForm1::SearchEditChange()
{
    m_searchPosition = 0;
    findNext();
}

void TForm1::SearchEditExit()
{
    if (m_ui->SearchEdit->text().isEmpty())
        m_ui->SearchEdit->setText(QStringLiteral("(Поиск...)"));
}

void TForm1::SpeedButton3Click()
{
    findNext();
}

void TForm1::findNext()
{
    const auto hit = m_search.findNext(m_ui->SearchEdit->text(), m_searchPosition);
    if (!hit)
        return;
    m_searchPosition = *hit;
    selectListRow(*hit);
    SetsGridClick();
}

void TForm1::ctrlWinBtnClick()
{
    if (m_controlWindowOpener)
        m_controlWindowOpener();
}

void TForm1::keysWinBtnClick()
{
    if (m_keysWindowOpener)
        m_keysWindowOpener();
}

void TForm1::ExitBtnClick()
{
    close();
}

bool TForm1::FormCloseQuery()
{
    if (!m_editMode)
        return true;
    return m_messages.confirm(QStringLiteral("Внимание"),
                              QStringLiteral("Включен режим редактирования. Хотите выйти из "
                                             "программы без сохранения текущей записи?"));
}

void TForm1::FormClose()
{
    if (m_databaseChanged)
        (void)m_database.save(m_messages);
}

void TForm1::closeEvent(QCloseEvent* event)
{
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    FormClose();
    // Nothing a job would say can reach the user once the window is gone.
    stopJobsAndWait();
    event->accept();
}

namespace {
// The box's own context menu and a switch to another window take the focus for a while without
// the user leaving the box; filling the box then would put the placeholder before a paste.
bool userLeftTheBox(Qt::FocusReason reason)
{
    return reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason;
}
}  // namespace

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_ui->SearchEdit) {
        if (event->type() == QEvent::MouseButtonRelease)
            QTimer::singleShot(0, this, &TForm1::SearchEditClick);
        else if (event->type() == QEvent::FocusOut
                 && userLeftTheBox(static_cast<QFocusEvent*>(event)->reason()))
            SearchEditExit();
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace k5t
