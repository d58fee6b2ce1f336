#pragma once

#include "CardSearch.h"
#include "EditorControls.h"
#include "JobController.h"
#include "WindowRecords.h"
#include "data/CardDatabase.h"

#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QPushButton;
class QTimer;

namespace Ui {
class TForm1;
}

namespace k5t {

class CardEditorBinding;
class CardHistoryDialog;
class CardListMenu;
class CardListModel;
class Clock;
class D2xx;
class DialogRunner;
class EditorRules;
class HistoryDialog;
class LastWriteDialog;
class MessageService;
class TForm2;
class TftdiDialog;
struct CardCheckInput;

// The main window: the list of all card slots, the editor of the selected card, and the buttons
// that edit, save, delete and search cards and open the other windows. Viewing or editing; the
// editor is read-only while viewing.
class TForm1 final : public QWidget {
    Q_OBJECT
public:
    using WindowOpener = std::function<void()>;

    // Loads `database`, fills the list and shows slot 0.
    TForm1(CardDatabase& database, MessageService& messages, Clock& clock,
           QWidget* parent = nullptr);
    ~TForm1() override;

    // Enables the controls for editing or viewing; callers set the mode themselves first.
    void setEditMode(bool on);
    void findNext();
    // Puts slot `slot`, or the new-card template when it is empty, into the editor.
    void showCard(int slot);
    // Rebuilds slot `slot` from the editor, keeping its programming stamps and its keys.
    void storeCard(int slot);
    // The current card as the editor shows it: while editing, with the edits not yet saved.
    [[nodiscard]] Card cardOnScreen();
    // Rewrites the programming identifiers and the key button's enabling of the current card; the
    // list and the search hear of card changes from the database itself.
    void refreshCurrentRow();
    // Runs the card checks on the editor; on failure the message has been shown.
    [[nodiscard]] bool validateCard();
    // Tells the user that the database file could not be read, if it could not.
    void reportUnreadableDatabase();

    // The key table and the control window are other windows: start-up hands in how to open them.
    void setKeysWindowOpener(WindowOpener opener);
    void setControlWindowOpener(WindowOpener opener);
    // «Пусконаладка УОО…»: a button under «Программировать» and an entry of the card list's menu;
    // both appear with the opener. Call it after setRecords.
    void setCommissioningWindowOpener(WindowOpener opener);
    // What the commissioning window asks of the editor. The card checks on the card as on
    // screen, the first failure's field shown and focused; the failure's message.
    [[nodiscard]] std::optional<QString> checkCardInEditor();
    [[nodiscard]] bool isEditing() const { return m_editMode; }
    // «Сохранить» for the commissioning window: the failure's message when not saved.
    [[nodiscard]] std::optional<QString> saveEditsInEditor();
    // Editing, at the field of the last failed check.
    void fixFailedField();
    // A check of the stored card failed at this control: it is shown and focused.
    void showFailedField(const QString& fieldName);
    [[nodiscard]] QString chosenCableSerial();
    // What programming and reading need from start-up: the cable the jobs talk through (safe to
    // call from several threads), the cable dialog, the read-back view and how modal windows run.
    // The two windows are asked for only when a job needs them, so start-up may make them then.
    void setJobWindows(D2xx& jobCable, std::function<TftdiDialog&()> ftdiDialog,
                       std::function<TForm2&()> form2, DialogRunner& dialogs);
    // The backups and the journal beside the card file: the card list gets its menu and the
    // window its shortcuts, and every job an entry in the journal.
    void setRecords(WindowRecords records);
    // Reads the card file again (after a restore) and shows the same row.
    void reloadCards();
    // A shared base: whether its server can be reached now, shown in the window.
    void showBaseState(bool reachable, const QString& problem);
    // Programming stamps waiting on this computer for the server; `note` tells of one that could
    // not be written.
    void showOutbox(int waiting, const QString& note);
    // "База карточек…" in the card list's menu; set after setRecords.
    void setBaseChoiceOpener(WindowOpener opener);
    [[nodiscard]] QString baseNoticeText() const;

    void SetsGridClick();
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();
    void SearchEditClick();
    void SearchEditChange();
    void SearchEditExit();
    void SpeedButton3Click();
    void ctrlWinBtnClick();
    void keysWinBtnClick();
    void commissioningBtnClick();
    void ExitBtnClick();
    void ProgBtnClick();
    void SpeedButton1Click();
    void Timer1Timer();
    // Makes sure a cable is chosen when at least one is attached; the choice lasts for the run.
    void ChooseCable();
    // The card list's menu: "Резервные копии базы…", "История программирования…",
    // «История карточки…», "Сравнить с последней записью в УОО", "Отчёт о проверке…".
    void backupsActionTriggered();
    void historyActionTriggered();
    void lastWriteActionTriggered();
    void checkReportActionTriggered();
    void cardHistoryActionTriggered();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    friend struct TForm1TestAccess;  // tests/common/MainWindowAccess.h

    [[nodiscard]] JobState jobState() const;
    void setUpWindow();
    void setUpCardList();
    void setUpTabPages();
    void setUpPages();
    [[nodiscard]] std::array<QWidget*, 5> editedNetworkSheets() const;
    void setUpPictures();
    void connectControls();
    void loadCards();
    void selectListRow(int row);
    [[nodiscard]] bool FormCloseQuery();
    void FormClose();
    [[nodiscard]] bool currentCardHasPartitions() const;
    [[nodiscard]] CardCheckInput checkInput() const;

    void setUpSharedBase();
    void holdOpenCard();
    void takeChangeElsewhere(int slot, bool taken);
    void saveToSharedBase();
    void showBaseNotice(const QString& text, bool alarming);
    void showBaseNoticeAtRest();
    void endCardChangeNotice();

    void connectJobs();
    void showJobState(JobState state);
    void showJobStopped(JobState stoppedJob);
    void showProgrammingSuccess(int slot);
    void showProgrammedCardNotSaved();
    void showReadBack(const ReadBackRecord& record, int firmwareGeneration,
                      const QString& versionText);
    void resetProgress();
    void stopJobsAndWait();
    [[nodiscard]] bool restoreBackupNamed(const QString& name);
    [[nodiscard]] std::optional<std::uint32_t> currentDeviceCode() const;

    std::unique_ptr<Ui::TForm1> m_ui;
    CardDatabase& m_database;
    MessageService& m_messages;
    Clock& m_clock;
    CardListModel* m_listModel = nullptr;
    CardSearch m_search;
    EditorControls m_controls;
    EditorRules* m_rules = nullptr;
    std::unique_ptr<CardEditorBinding> m_binding;
    QTimer* m_timer1 = nullptr;
    QTimer* m_searchPreparation = nullptr;
    WindowOpener m_keysWindowOpener;
    WindowOpener m_controlWindowOpener;
    WindowOpener m_commissioningWindowOpener;
    QPushButton* m_commissioningButton = nullptr;
    QAction* m_commissioningAction = nullptr;
    QString m_failedField;  // the control of the last failed check
    std::function<TftdiDialog&()> m_ftdiDialog;
    std::function<TForm2&()> m_form2;
    DialogRunner* m_dialogs = nullptr;
    WindowRecords m_records;
    QAction* m_backupsAction = nullptr;
    QAction* m_historyAction = nullptr;
    QAction* m_lastWriteAction = nullptr;
    QAction* m_checkReportAction = nullptr;
    QAction* m_cardHistoryAction = nullptr;
    QAction* m_baseChoiceAction = nullptr;
    WindowOpener m_baseChoiceOpener;
    class QLabel* m_baseNotice = nullptr;  // a shared base only
    bool m_cardChangeNoticeShown = false;  // it tells of another's save of the open card
    int m_programmedSlot = -1;
    int m_stampsWaiting = 0;
    CardListMenu* m_cardListMenu = nullptr;
    HistoryDialog* m_historyDialog = nullptr;
    LastWriteDialog* m_lastWriteDialog = nullptr;
    CardHistoryDialog* m_cardHistoryDialog = nullptr;
    std::unique_ptr<JobController> m_jobs;
    JobState m_shownJobState = JobState::Idle;

    bool m_editMode = false;
    bool m_databaseChanged = false;
    int m_searchPosition = 1;
    bool m_searchPreparationBegun = false;  // the preparation of the search's texts has begun
};

}  // namespace k5t
