#include "TForm1.h"

#include "ui_TForm1.h"

#include "BaseNoticeLine.h"
#include "CardEditor.h"
#include "CardList.h"
#include "CardValidation.h"
#include "EditorSettings.h"
#include "ProgramVersion.h"
#include "RecordsMenu.h"
#include "data/CardOptions.h"
#include "data/CardRows.h"
#include "ui/common/MessageService.h"

#include <QCloseEvent>
#include <QFocusEvent>
#include <QScreen>
#include <QStyle>
#include <QTimer>

namespace k5t {

namespace {

constexpr int kClientWidth = 974;
constexpr int kClientHeight = 580;

void frameWindow(QWidget& window)
{
    window.setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                          | Qt::WindowCloseButtonHint);
    window.setFixedSize(kClientWidth, kClientHeight);
    window.setWindowTitle(window.windowTitle().replace(QLatin1String("VERSION"),
                                                       QString::fromLatin1(kProgramVersion)));
    if (const QScreen* display = window.screen())
        window.move(display->availableGeometry().center() - window.rect().center());
}

void setUpPictures(Ui::TForm1& form, const QStyle& look)
{
    form.Image1->setPixmap(look.standardIcon(QStyle::SP_ComputerIcon).pixmap(28, 28));
    form.SpeedButton3->setIcon(look.standardIcon(QStyle::SP_ArrowForward));
    form.SpeedButton3->setAutoRaise(true);
    form.BitBtn1->setIcon(look.standardIcon(QStyle::SP_FileDialogDetailedView));
    form.BitBtn2->setIcon(look.standardIcon(QStyle::SP_DialogSaveButton));
    form.BitBtn3->setIcon(look.standardIcon(QStyle::SP_TrashIcon));
    form.ExitBtn->setIcon(look.standardIcon(QStyle::SP_DialogCloseButton));
}

bool hasPartitions(const CardDatabase& database, int slot)
{
    return database.holdsCard(slot)
           && (database.card(slot).optionFlags & OptionFlag::PartitionSupport) != 0;
}

}  // namespace

TForm1::TForm1(CardDatabase& database, MessageService& messages, Clock& clock, QWidget* parent)
    : QWidget(parent),
      m_ui(std::make_unique<Ui::TForm1>()),
      m_database(database),
      m_messages(messages),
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
    m_editor = std::make_unique<CardEditor>(*m_ui, *this, database, clock);
    frameWindow(*this);
    m_list = new CardList(*m_ui->SetsGrid, database, *this);
    setUpPictures(*m_ui, *style());
    connectControls();
    connectJobs();
    setUpSharedBase();
    m_database.clearSelection();
    (void)m_database.load();  // a file that could not be read is reported by start-up
    m_list->selectRow(1);
    SetsGridClick();
}

TForm1::~TForm1()
{
    // A job still running uses the cable and hands back into this window: it goes first.
    m_jobs->stopAllAndWait();
    // The child widgets outlive this body, and a page control emits its page changes while it
    // takes its pages down: none of those last signals may reach the editor or this window.
    m_editor.reset();
    for (QObject* child : findChildren<QObject*>())
        child->disconnect(this);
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
}

void TForm1::reportUnreadableDatabase()
{
    if (const auto& unreadable = m_database.unreadableFile())
        m_messages.inform(QStringLiteral("Внимание"), unreadableFileMessage(*unreadable),
                          MessageIcon::Warning);
    if (const QString& problem = m_database.loadProblem(); !problem.isEmpty()) {
        if (m_notice)
            m_notice->showProblem(problem.section(QLatin1Char('\n'), 0, 0));
        m_messages.inform(QStringLiteral("Внимание"),
                          problem
                              + QStringLiteral("\n\nКарточки будут прочитаны, как только "
                                               "сервер станет доступен."),
                          MessageIcon::Warning);
    }
}

void TForm1::SetsGridClick()
{
    const int slot = m_list->currentSlot();
    if (slot < 0)
        return;
    m_list->searchAfter(rowOfSlot(slot));
    if (slot != m_database.currentIndex) {
        m_database.select(slot);
        showCard(slot);
    }
}

void TForm1::showCard(int slot)
{
    m_editor->show(slot);
    refreshCurrentRow();
}

void TForm1::storeCard(int slot)
{
    m_editor->store(slot);
    refreshCurrentRow();
}

Card TForm1::cardOnScreen() const
{
    return m_editor->onScreen(m_database.currentIndex);
}

bool TForm1::isEditing() const
{
    return m_editor->isEditing();
}

// The programming identifiers and the key button of the current card; the list and the search
// hear of card changes from the database itself.
void TForm1::refreshCurrentRow()
{
    const int slot = m_database.currentIndex;
    if (slot < 0 || slot >= kSlotCount)
        return;
    const Card& card = m_database.card(slot);
    m_editor->showProgrammingIds(card);
    m_ui->keysWinBtn->setEnabled(hasPartitions(m_database, slot));
}

void TForm1::setEditMode(bool on)
{
    m_editor->setEditing(on);
    m_ui->BitBtn2->setEnabled(on);
    m_ui->BitBtn3->setEnabled(on);
    for (QWidget* viewing :
         std::initializer_list<QWidget*>{m_ui->ProgBtn, m_ui->SpeedButton1, m_ui->SetsGrid,
                                         m_ui->SearchEdit, m_ui->SpeedButton3, m_ui->ctrlWinBtn})
        viewing->setEnabled(!on);
    m_ui->keysWinBtn->setEnabled(!on && hasPartitions(m_database, m_database.currentIndex));
    m_ui->BitBtn1->setText(on ? QStringLiteral("Отменить редактирование")
                              : QStringLiteral("Включить редактирование"));
    holdOpenCard();
    if (!on && m_notice)
        m_notice->endCardChangeNotice();
}

void TForm1::BitBtn1Click()
{
    if (!isEditing()) {
        setEditMode(true);
        return;
    }
    if (!m_messages.confirm(
            QStringLiteral("Внимание"),
            QStringLiteral("Все изменения будут утеряны. Отменить редактирование?")))
        return;
    showCard(m_database.currentIndex);
    setEditMode(false);
}

void TForm1::BitBtn2Click()
{
    if (const auto failure = m_editor->failedCheck(m_database.currentIndex)) {
        m_messages.inform(QString::fromUtf8(kValidationTitle), *failure);
        return;
    }
    storeCard(m_database.currentIndex);
    if (m_database.storage()) {
        saveToSharedBase();
        return;
    }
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
    m_list->searchAfter(0);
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
    if (m_list->findNext(m_ui->SearchEdit->text()))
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
    if (!isEditing())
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
    m_jobs->stopAllAndWait();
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
