// The window's side of the records kept beside the card file: the card list's menu and its
// shortcuts, the backups, the history, the card's revisions, the comparison with the last write and
// the report of the latest check.
#include "TForm1.h"

#include "ui_TForm1.h"

#include "CardListMenu.h"
#include "CardListModel.h"
#include "link/JobTexts.h"
#include "records/BackupRestore.h"
#include "records/DatabaseBackups.h"
#include "records/ProgrammingJournal.h"
#include "records/RecordsDatabase.h"
#include "ui/common/DialogRunner.h"
#include "ui/common/MessageService.h"
#include "ui/records/BackupsDialog.h"
#include "ui/records/CardHistoryDialog.h"
#include "ui/records/HistoryDialog.h"
#include "ui/records/LastWriteDialog.h"

#include <QAction>

#include <cstring>

namespace k5t {

namespace {

// The window reads the journal while another program may be writing it; it waits less than the
// writers do, since the user waits with it.
constexpr int kReadingBusyTimeoutMs = 1000;

QAction* windowAction(QWidget& window, const QString& text, const QKeySequence& shortcut,
                      const char* name)
{
    auto* action = new QAction(text, &window);
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcut(shortcut);
    action->setShortcutContext(Qt::WindowShortcut);
    window.addAction(action);
    return action;
}

}  // namespace

void TForm1::setRecords(WindowRecords records)
{
    m_records = std::move(records);
    m_jobs->setJournal(m_records.addJournalEntry);
    if (m_backupsAction != nullptr)
        return;
    m_backupsAction = windowAction(*this, QStringLiteral("Резервные копии базы…"),
                                   QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_B), "backupsAction");
    m_historyAction = windowAction(*this, QStringLiteral("История программирования…"),
                                   QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_H), "historyAction");
    m_lastWriteAction =
        windowAction(*this, QStringLiteral("Сравнить с последней записью в УОО"),
                     QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D), "lastWriteAction");
    m_checkReportAction =
        windowAction(*this, QStringLiteral("Отчёт о проверке…"),
                     QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R), "checkReportAction");
    connect(m_backupsAction, &QAction::triggered, this, &TForm1::backupsActionTriggered);
    connect(m_historyAction, &QAction::triggered, this, &TForm1::historyActionTriggered);
    connect(m_lastWriteAction, &QAction::triggered, this, &TForm1::lastWriteActionTriggered);
    m_cardHistoryAction =
        windowAction(*this, QStringLiteral("История карточки…"),
                     QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E), "cardHistoryAction");
    connect(m_checkReportAction, &QAction::triggered, this, &TForm1::checkReportActionTriggered);
    connect(m_cardHistoryAction, &QAction::triggered, this, &TForm1::cardHistoryActionTriggered);
    m_cardListMenu =
        new CardListMenu(*m_ui->SetsGrid, {m_backupsAction, m_historyAction, m_cardHistoryAction,
                                           m_lastWriteAction, m_checkReportAction});
}

void TForm1::reloadCards()
{
    const int row = rowOfSlot(m_database.currentIndex);
    (void)m_database.load();
    m_listModel->refreshAll();
    m_search.invalidateAll();
    m_database.currentIndex = -1;  // so the row shown is filled again from the file
    selectListRow(row > 0 ? row : 1);
    SetsGridClick();
}

void TForm1::backupsActionTriggered()
{
    if (m_records.backups == nullptr || m_dialogs == nullptr)
        return;
    if (m_editMode || jobState() != JobState::Idle) {
        m_messages.inform(QStringLiteral("Внимание"),
                          QStringLiteral("Резервные копии недоступны, пока карточка "
                                         "редактируется или идёт работа с УОО."),
                          MessageIcon::Warning);
        return;
    }
    BackupsDialog dialog(
        *m_records.backups, m_database, m_messages,
        [this](const QString& name) { return restoreBackupNamed(name); }, this);
    (void)m_dialogs->run(dialog);
}

bool TForm1::restoreBackupNamed(const QString& name)
{
    const RestoreOutcome outcome = restoreBackup(*m_records.backups, name);
    if (!outcome.restored) {
        m_messages.inform(QStringLiteral("Ошибка"), outcome.problem, MessageIcon::Error);
        return false;
    }
    if (m_records.cardFileReplaced)
        m_records.cardFileReplaced();
    reloadCards();
    return true;
}

std::optional<std::uint32_t> TForm1::currentDeviceCode() const
{
    const int slot = m_database.currentIndex;
    if (!m_database.holdsCard(slot))
        return std::nullopt;
    // A copy: the optional would bind a reference to the packed, unaligned field.
    return std::uint32_t{m_database.card(slot).deviceCode};
}

void TForm1::historyActionTriggered()
{
    if (m_dialogs == nullptr || m_database.currentIndex < 0)
        return;
    const int row = rowOfSlot(m_database.currentIndex);
    RecordsDatabase records(m_records.journal, kReadingBusyTimeoutMs);
    ProgrammingJournal journal(records);
    std::vector<JournalEntry> entries = journal.entriesOfCard(row, currentDeviceCode());
    if (!records.problem().isEmpty()) {
        m_messages.inform(QStringLiteral("Внимание"), records.problem(), MessageIcon::Warning);
        return;
    }
    if (m_historyDialog == nullptr)
        m_historyDialog = new HistoryDialog(this);
    m_historyDialog->showEntries(QStringLiteral("История программирования: строка %1").arg(row),
                                 std::move(entries));
    (void)m_dialogs->run(*m_historyDialog);
}

void TForm1::lastWriteActionTriggered()
{
    if (m_dialogs == nullptr)
        return;
    const auto deviceCode = currentDeviceCode();
    if (!deviceCode) {
        m_messages.inform(JobText::TitleAttention, JobText::EmptySlot, MessageIcon::Warning);
        return;
    }
    if (m_lastWriteDialog == nullptr)
        m_lastWriteDialog = new LastWriteDialog(this);
    // The next write takes what is on screen once saved, so that is what is compared.
    const Card& stored = m_database.card(m_database.currentIndex);
    const Card onScreen = cardOnScreen();
    const bool unsaved = std::memcmp(&onScreen, &stored, sizeof(Card)) != 0;
    RecordsDatabase records(m_records.journal, kReadingBusyTimeoutMs);
    const auto lastWrite = ProgrammingJournal(records).lastSuccessfulWrite(onScreen.deviceCode);
    if (!records.problem().isEmpty())
        m_lastWriteDialog->showProblem(records.problem());
    else
        m_lastWriteDialog->compare(onScreen, lastWrite, unsaved);
    (void)m_dialogs->run(*m_lastWriteDialog);
}

void TForm1::checkReportActionTriggered()
{
    if (!m_records.showCheckReport)
        return;
    if (!currentDeviceCode()) {
        m_messages.inform(JobText::TitleAttention, JobText::EmptySlot, MessageIcon::Warning);
        return;
    }
    const int slot = m_database.currentIndex;
    m_records.showCheckReport(m_database.card(slot), rowOfSlot(slot));
}

// A restore saves the card, so it waits, as the backups do, until no edit or device work is open.
void TForm1::cardHistoryActionTriggered()
{
    if (m_records.cardHistory == nullptr || m_dialogs == nullptr || m_database.currentIndex < 0)
        return;
    if (m_editMode || jobState() != JobState::Idle) {
        m_messages.inform(QStringLiteral("Внимание"),
                          QStringLiteral("История карточки недоступна, пока карточка "
                                         "редактируется или идёт работа с УОО."),
                          MessageIcon::Warning);
        return;
    }
    if (m_cardHistoryDialog == nullptr) {
        m_cardHistoryDialog = new CardHistoryDialog(*m_records.cardHistory, this);
        connect(m_cardHistoryDialog, &CardHistoryDialog::restored, this, [this](int slot) {
            if (slot == m_database.currentIndex)
                showCard(slot);
        });
    }
    m_cardHistoryDialog->showCard(m_database.currentIndex);
    (void)m_dialogs->run(*m_cardHistoryDialog);
}

}  // namespace k5t
