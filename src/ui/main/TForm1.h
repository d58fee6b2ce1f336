#pragma once

#include "JobController.h"
#include "WindowRecords.h"
#include "data/CardDatabase.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace Ui {
class TForm1;
}

namespace k5t {

class BaseNoticeLine;
class CardEditor;
class CardList;
class RecordsMenu;

// The main window: the frame that joins the card list and its search, the card editor, the job
// display, the records menu and, on a shared base, the notice line, and the buttons that edit,
// save, delete and search cards and open the other windows.
class TForm1 final : public QWidget {
    Q_OBJECT
public:
    using WindowOpener = std::function<void()>;

    // Loads `database`, fills the list and shows slot 0.
    TForm1(CardDatabase& database, MessageService& messages, Clock& clock,
           QWidget* parent = nullptr);
    ~TForm1() override;

    void findNext();
    void storeCard(int slot);  // the editor's card into `slot`; see CardEditor::store
    [[nodiscard]] Card cardOnScreen() const;
    [[nodiscard]] bool isEditing() const;
    [[nodiscard]] const JobController& jobs() const { return *m_jobs; }
    [[nodiscard]] const CardList& cardList() const { return *m_list; }
    void reportUnreadableDatabase();  // if the cards could not be read, says so
    // The windows that start-up makes: how to open them, and those the jobs need.
    void setKeysWindowOpener(WindowOpener opener) { m_keysWindowOpener = std::move(opener); }
    void setControlWindowOpener(WindowOpener opener) { m_controlWindowOpener = std::move(opener); }
    void setJobWindows(D2xx& jobCable, std::function<TftdiDialog&()> ftdiDialog,
                       std::function<TForm2&()> form2, DialogRunner& dialogs);
    // «Пусконаладка УОО…» under «Программировать» and in the card list's menu; after setRecords.
    void setCommissioningWindowOpener(WindowOpener opener);
    // What commissioning asks: the checks (failed field shown), «Сохранить», the fix, the cable.
    [[nodiscard]] std::optional<QString> checkCardInEditor();
    [[nodiscard]] std::optional<QString> saveEditsInEditor();
    void fixFailedField();
    void showFailedField(const QString& fieldName);  // shown and focused
    [[nodiscard]] QString chosenCableSerial();
    // The records beside the card file: the card list's menu, its shortcuts and the journal.
    void setRecords(WindowRecords records);
    [[nodiscard]] RecordsMenu* recordsMenu() const { return m_recordsMenu; }
    // "База карточек…" in the card list's menu; set after setRecords.
    void setBaseChoiceOpener(WindowOpener opener);
    // Reads the cards again (a restore, the server back) and shows the same row.
    void reloadCards();
    // A shared base: its server reachable or not, the programming stamps waiting for it.
    void showBaseState(bool reachable, const QString& problem);
    void showOutbox(int waiting, const QString& note);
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
    void Timer1Timer() { m_jobs->stepProgress(); }
    void ChooseCable() { m_jobs->chooseCable(); }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend struct TForm1TestAccess;  // tests/common/MainWindowAccess.h

    void connectControls();
    void connectJobs();
    void setUpSharedBase();
    void setEditMode(bool on);
    void showCard(int slot);
    void refreshCurrentRow();
    [[nodiscard]] bool FormCloseQuery();
    void FormClose();
    void holdOpenCard();
    void saveToSharedBase();

    std::unique_ptr<Ui::TForm1> m_ui;
    CardDatabase& m_database;
    MessageService& m_messages;
    CardList* m_list = nullptr;
    std::unique_ptr<CardEditor> m_editor;
    std::unique_ptr<JobController> m_jobs;
    RecordsMenu* m_recordsMenu = nullptr;
    std::unique_ptr<BaseNoticeLine> m_notice;  // a shared base only
    WindowOpener m_keysWindowOpener, m_controlWindowOpener, m_commissioningWindowOpener;
    DialogRunner* m_dialogs = nullptr;
    JobState m_shownJobState = JobState::Idle;
    int m_programmedSlot = -1;
    bool m_databaseChanged = false;  // written once more on leaving
};

}  // namespace k5t
