#pragma once

#include "commissioning/CommissioningFlow.h"
#include "report/CommissioningReport.h"

#include <QDialog>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTreeWidget;

namespace k5t {

class ReportPreview;

// «Пусконаладка УОО»: the editor's current card taken through the five steps of commissioning,
// each step with its state and what it found, the question the flow waits on answered by the
// buttons below it, and the report once the check has ended. Closing the window at any point ends
// the walk test with every output switched off; closing it during a write asks first.
class CommissioningWindow final : public QDialog {
    Q_OBJECT
public:
    struct Demo {
        std::function<void(bool alarm)> loopsAlarm;  // opens both loops, or closes them again
        std::function<void()> touchKey;              // the demo key to the device's reader
    };

    CommissioningWindow(std::unique_ptr<CommissioningFlow> flow, CheckRecords& records,
                        ReportPreview& preview, const Clock& clock, Demo demo = {},
                        QWidget* parent = nullptr);
    ~CommissioningWindow() override;

    [[nodiscard]] CommissioningFlow& flow() { return *m_flow; }
    // Binds a key the card does not hold to the card in the base; true when it did.
    using KeyBinder = std::function<bool(const KeyCode&)>;
    // With a binder, «Привязать к карточке…» offers it for a foreign key touched in the walk test.
    void setKeyBinder(KeyBinder binder) { m_bindKey = std::move(binder); }

    void done(int result) override;

private:
    struct StepRow {
        QLabel* state = nullptr;
        QLabel* reason = nullptr;
    };

    [[nodiscard]] QWidget* makeSteps();
    [[nodiscard]] QWidget* makeDetails();
    [[nodiscard]] QWidget* makeQuestion();
    [[nodiscard]] QWidget* makeButtons(const Demo& demo);
    void showFlow();
    void showSteps();
    void showDevice();
    void showWrite();
    void showChecklist();
    void showQuestion();
    void startFlow();
    [[nodiscard]] std::optional<CommissioningFacts> checkFacts() const;
    void showReport();
    void saveReport();
    void showGoOn();
    [[nodiscard]] QPushButton* goOnButton() const;
    [[nodiscard]] QString resumedVersionLine();
    void demoLoopsAlarm();
    void showHeldQuestion(const ChecklistItem& held);
    void bindForeignKey();
    [[nodiscard]] const ChecklistItem* foreignKey() const;

    std::unique_ptr<CommissioningFlow> m_flow;
    CheckRecords& m_records;
    ReportPreview& m_preview;
    const Clock& m_clock;
    QLabel* m_cardLine = nullptr;
    std::array<StepRow, kCommissioningStepCount> m_steps{};
    QLabel* m_version = nullptr;
    QLabel* m_changesLabel = nullptr;
    QListWidget* m_changes = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_verdict = nullptr;
    QLabel* m_hint = nullptr;
    QTreeWidget* m_checklist = nullptr;
    QLabel* m_question = nullptr;
    QPushButton* m_switchOffLeft = nullptr;
    QPushButton* m_saveEdits = nullptr;
    QPushButton* m_fixCard = nullptr;
    QPushButton* m_confirmMismatch = nullptr;
    QPushButton* m_switchGeneration = nullptr;
    QPushButton* m_jumperRemoved = nullptr;
    QPushButton* m_endWalkTest = nullptr;
    QPushButton* m_works = nullptr;
    QPushButton* m_notWorking = nullptr;
    QPushButton* m_bindKeyButton = nullptr;
    QPushButton* m_start = nullptr;
    QPushButton* m_resume = nullptr;
    QPushButton* m_report = nullptr;
    QPushButton* m_saveReport = nullptr;
    QPushButton* m_close = nullptr;
    QPushButton* m_goOn = nullptr;  // the button Enter pressed at the last change
    std::optional<QString> m_resumedVersion;
    QPushButton* m_demoLoops = nullptr;
    QPushButton* m_demoKey = nullptr;
    std::function<void(bool)> m_demoLoopsAlarm;
    KeyBinder m_bindKey;
    QString m_heldShown;  // the item whose answer the focus was last put on
};

}  // namespace k5t
