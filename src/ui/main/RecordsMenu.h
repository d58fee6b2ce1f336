#pragma once

#include "WindowRecords.h"
#include "data/Card.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <optional>

class QAction;
class QTableView;
class QWidget;

namespace k5t {

class CardDatabase;
class CardHistoryDialog;
class CardListMenu;
class DialogRunner;
class HistoryDialog;
class LastWriteDialog;
class MessageService;

// The card list's menu of the records kept beside the cards, with the window's shortcuts for
// them: the backups, the programming history, the card's revisions, the comparison with the last
// write and the report of the latest check, and the dialogs that show them.
class RecordsMenu final : public QObject {
    Q_OBJECT
public:
    // What the menu asks of the window it serves.
    struct Window {
        QWidget* widget = nullptr;               // holds the shortcuts and owns the dialogs
        QTableView* list = nullptr;              // the card list, whose menu this is
        std::function<DialogRunner*()> dialogs;  // none until the window has them
        std::function<bool()> busy;              // a card is being edited or the device is at work
        std::function<Card()> cardOnScreen;
        std::function<void()> reloadCards;       // after a restore
        std::function<void(int slot)> showCard;  // after a revision of `slot` was restored
    };

    RecordsMenu(Window window, WindowRecords records, CardDatabase& database,
                MessageService& messages);

    // A later start-up hands in the records again; the menu stays.
    void setRecords(WindowRecords records) { m_records = std::move(records); }
    // Adds an entry at the end of the menu.
    void addEntry(QAction* action);
    // "База карточек…" at the end of the menu, after a separator; once.
    void addBaseChoice(std::function<void()> opener, std::function<bool()> allowed);
    // A base on a server is backed up there (pg_dump), not in files beside the program.
    void hideBackups();

    // "Резервные копии базы…", "История программирования…", «История карточки…»,
    // "Сравнить с последней записью в УОО", "Отчёт о проверке…".
    void backupsActionTriggered();
    void historyActionTriggered();
    void cardHistoryActionTriggered();
    void lastWriteActionTriggered();
    void checkReportActionTriggered();

private:
    [[nodiscard]] QAction* addAction(const QString& text, int key, const char* name);
    [[nodiscard]] bool restoreBackupNamed(const QString& name);
    [[nodiscard]] std::optional<std::uint32_t> currentDeviceCode() const;

    Window m_window;
    WindowRecords m_records;
    CardDatabase& m_database;
    MessageService& m_messages;
    QAction* m_backupsAction = nullptr;
    QAction* m_baseChoiceAction = nullptr;
    CardListMenu* m_listMenu = nullptr;
    HistoryDialog* m_historyDialog = nullptr;
    LastWriteDialog* m_lastWriteDialog = nullptr;
    CardHistoryDialog* m_cardHistoryDialog = nullptr;
};

}  // namespace k5t
