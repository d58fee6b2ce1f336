/*
 * Answers the card list's menu and its shortcuts with dialogs over the card backups, the card
 * revisions and the programming journal. The constructor makes the actions and ties each to a
 * handler, which first checks that what it needs is present, then gathers its data and opens a
 * dialog or hands the card on. Requests to the window, such as reloading the cards, go back
 * through the callbacks in m_window. Backups and card history refuse to open while the window is
 * busy; programming history, comparison and report do not ask.
 */
#include "RecordsMenu.h"

#include "CardListMenu.h"
#include "data/CardDatabase.h"
#include "data/CardRows.h"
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
#include <QMenu>
#include <QTableView>

#include <cstring>

namespace k5t {

namespace {

// The window reads the journal while another program may be writing it; it waits less than the
// writers do, since the user waits with it.
constexpr int kReadingBusyTimeoutMs = 1000;

}  // namespace

RecordsMenu::RecordsMenu(Window window, WindowRecords records, CardDatabase& database,
                         MessageService& messages)
    : QObject(window.widget),
      m_window(std::move(window)),
      m_records(std::move(records)),
      m_database(database),
      m_messages(messages)
{
    m_backupsAction =
        addAction(QStringLiteral("Резервные копии базы…"), Qt::Key_B, "backupsAction");
    QAction* history =
        addAction(QStringLiteral("История программирования…"), Qt::Key_H, "historyAction");
    QAction* lastWrite = addAction(QStringLiteral("Сравнить с последней записью в УОО"), Qt::Key_D,
                                   "lastWriteAction");
    QAction* checkReport =
        addAction(QStringLiteral("Отчёт о проверке…"), Qt::Key_R, "checkReportAction");
    QAction* cardHistory =
        addAction(QStringLiteral("История карточки…"), Qt::Key_E, "cardHistoryAction");
    connect(m_backupsAction, &QAction::triggered, this, &RecordsMenu::backupsActionTriggered);
    connect(history, &QAction::triggered, this, &RecordsMenu::historyActionTriggered);
    connect(lastWrite, &QAction::triggered, this, &RecordsMenu::lastWriteActionTriggered);
    connect(checkReport, &QAction::triggered, this, &RecordsMenu::checkReportActionTriggered);
    connect(cardHistory, &QAction::triggered, this, &RecordsMenu::cardHistoryActionTriggered);
    m_listMenu = new CardListMenu(*m_window.list,
                                  {m_backupsAction, history, cardHistory, lastWrite, checkReport});
}

// A window shortcut, Ctrl+Shift with `key`.
QAction* RecordsMenu::addAction(const QString& text, int key, const char* name)
{
    auto* action = new QAction(text, m_window.widget);
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | key));
    action->setShortcutContext(Qt::WindowShortcut);
    // A shortcut fires only through a widget that holds its action; held by the window itself, it
    // works without the menu being opened.
    m_window.widget->addAction(action);
    return action;
}

void RecordsMenu::addEntry(QAction* action)
{
    m_listMenu->menu().addAction(action);
}

void RecordsMenu::addBaseChoice(std::function<void()> opener, std::function<bool()> allowed)
{
    // A second call is dropped whole: the first opener and allowed stay in use, and neither the
    // entry nor its separator appears twice.
    if (m_baseChoiceAction != nullptr)
        return;
    m_baseChoiceAction = addAction(QStringLiteral("База карточек…"), Qt::Key_O, "baseChoiceAction");
    m_listMenu->menu().addSeparator();
    m_listMenu->menu().addAction(m_baseChoiceAction);
    connect(m_baseChoiceAction, &QAction::triggered, this,
            [opener = std::move(opener), allowed = std::move(allowed)] {
                // Asked anew at each trigger, and only when there is an opener. An opener
                // therefore needs a callable allowed beside it, as calling an empty std::function
                // throws.
                if (opener && allowed())
                    opener();
            });
}

void RecordsMenu::hideBackups()
{
    m_backupsAction->setVisible(false);
}

void RecordsMenu::backupsActionTriggered()
{
    if (m_records.backups == nullptr || m_window.dialogs() == nullptr)
        return;
    // A restore makes the window read its cards again, so it may not start over an open edit or a
    // running job.
    if (m_window.busy()) {
        m_messages.inform(QStringLiteral("Внимание"),
                          QStringLiteral("Резервные копии недоступны, пока карточка "
                                         "редактируется или идёт работа с УОО."),
                          MessageIcon::Warning);
        return;
    }
    BackupsDialog dialog(
        *m_records.backups, m_database, m_messages,
        [this](const QString& name) { return restoreBackupNamed(name); }, m_window.widget);
    (void)m_window.dialogs()->run(dialog);
}

bool RecordsMenu::restoreBackupNamed(const QString& name)
{
    const RestoreOutcome outcome = restoreBackup(*m_records.backups, name);
    if (!outcome.restored) {
        m_messages.inform(QStringLiteral("Ошибка"), outcome.problem, MessageIcon::Error);
        return false;
    }
    // Reached only after a good restore, and before the reload; a failed one has left the window's
    // cards as they were.
    if (m_records.cardFileReplaced)
        m_records.cardFileReplaced();
    m_window.reloadCards();
    return true;
}

std::optional<std::uint32_t> RecordsMenu::currentDeviceCode() const
{
    // The code comes from the stored card, so an unsaved change on screen does not show here.
    const int slot = m_database.currentIndex;
    if (!m_database.holdsCard(slot))
        return std::nullopt;
    // A copy: the optional would bind a reference to the packed, unaligned field.
    return std::uint32_t{m_database.card(slot).deviceCode};
}

void RecordsMenu::historyActionTriggered()
{
    // Only a missing selection ends it here. An empty slot goes on with no device code, leaving
    // the row number alone to find its entries.
    if (m_window.dialogs() == nullptr || m_database.currentIndex < 0)
        return;
    const int row = rowOfSlot(m_database.currentIndex);
    RecordsDatabase records(m_records.journal, kReadingBusyTimeoutMs);
    ProgrammingJournal journal(records);
    std::vector<JournalEntry> entries = journal.entriesOfCard(row, currentDeviceCode());
    // Checked after the query, since an empty list alone could mean a failed read or a card never
    // programmed.
    if (!records.problem().isEmpty()) {
        m_messages.inform(QStringLiteral("Внимание"), records.problem(), MessageIcon::Warning);
        return;
    }
    if (m_historyDialog == nullptr)
        m_historyDialog = new HistoryDialog(m_window.widget);
    m_historyDialog->showEntries(QStringLiteral("История программирования: строка %1").arg(row),
                                 std::move(entries));
    (void)m_window.dialogs()->run(*m_historyDialog);
}

void RecordsMenu::lastWriteActionTriggered()
{
    if (m_window.dialogs() == nullptr)
        return;
    // The value itself goes no further than this check, which makes sure that the slot holds a
    // card before card() is read below.
    const auto deviceCode = currentDeviceCode();
    if (!deviceCode) {
        m_messages.inform(JobText::TitleAttention, JobText::EmptySlot, MessageIcon::Warning);
        return;
    }
    if (m_lastWriteDialog == nullptr)
        m_lastWriteDialog = new LastWriteDialog(m_window.widget);
    // The next write takes what is on screen once saved, so that is what is compared.
    const Card& stored = m_database.card(m_database.currentIndex);
    const Card onScreen = m_window.cardOnScreen();
    const bool unsaved = std::memcmp(&onScreen, &stored, sizeof(Card)) != 0;
    RecordsDatabase records(m_records.journal, kReadingBusyTimeoutMs);
    // Looked up by the code on screen, not the stored one: if the stored card has 1001 and
    // cardOnScreen gives 1002, the journal is asked for the last write of 1002, and unsaved is
    // true.
    const auto lastWrite = ProgrammingJournal(records).lastSuccessfulWrite(onScreen.deviceCode);
    // An unreadable journal is told inside the dialog, which opens either way; it must not pass
    // for a card that was never written.
    if (!records.problem().isEmpty())
        m_lastWriteDialog->showProblem(records.problem());
    else
        m_lastWriteDialog->compare(onScreen, lastWrite, unsaved);
    (void)m_window.dialogs()->run(*m_lastWriteDialog);
}

void RecordsMenu::checkReportActionTriggered()
{
    if (!m_records.showCheckReport)
        return;
    if (!currentDeviceCode()) {
        m_messages.inform(JobText::TitleAttention, JobText::EmptySlot, MessageIcon::Warning);
        return;
    }
    // The report is given the stored card; edits not yet saved are left out.
    const int slot = m_database.currentIndex;
    m_records.showCheckReport(m_database.card(slot), rowOfSlot(slot));
}

// A restore saves the card, so it waits, as the backups do, until no edit or device work is open.
void RecordsMenu::cardHistoryActionTriggered()
{
    if (m_records.cardHistory == nullptr || m_window.dialogs() == nullptr
        || m_database.currentIndex < 0)
        return;
    if (m_window.busy()) {
        m_messages.inform(QStringLiteral("Внимание"),
                          QStringLiteral("История карточки недоступна, пока карточка "
                                         "редактируется или идёт работа с УОО."),
                          MessageIcon::Warning);
        return;
    }
    if (m_cardHistoryDialog == nullptr) {
        m_cardHistoryDialog = new CardHistoryDialog(*m_records.cardHistory, m_window.widget);
        // Connected once, when the dialog is made; connecting at each opening would redraw the
        // card once more for every earlier one. A revision restored to a slot that is not current
        // leaves the screen alone.
        connect(m_cardHistoryDialog, &CardHistoryDialog::restored, this, [this](int slot) {
            if (slot == m_database.currentIndex)
                m_window.showCard(slot);
        });
    }
    // The dialog is kept between runs, so it must be pointed at the current slot before each one.
    m_cardHistoryDialog->showCard(m_database.currentIndex);
    (void)m_window.dialogs()->run(*m_cardHistoryDialog);
}

}  // namespace k5t
