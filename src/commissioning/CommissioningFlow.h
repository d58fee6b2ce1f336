#pragma once

#include "CheckKeptAsItGoes.h"
#include "CommissioningEditor.h"
#include "commissioning/CommissioningSteps.h"
#include "commissioning/DeviceFindings.h"
#include "commissioning/DeviceJobRunner.h"
#include "commissioning/WalkChecklist.h"
#include "data/ControlSession.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>
#include <optional>

namespace k5t {

class CardDatabase;
class CheckRecords;
class Clock;
class ControlLink;
class D2xx;
class MessageSink;
class WalkTestRun;

// What the flow waits for from the installer before it goes on.
enum class FlowQuestion {
    None,
    SwitchOffLeft,    // a check before was cut off: its outputs or SIM 2 may still be on
    OfferResume,      // that check, its outputs off, can be taken up again, or a new one begun
    SaveEdits,        // the editor holds unsaved edits: save them, or leave
    FixCard,          // a check of the card failed: fix it in the editor
    ConfirmMismatch,  // the device runs another firmware generation: confirm, or switch the card's
    Jumper,           // take the jumper off, restart the device, then the walk test
    Walking,          // the walk test runs: the installer may end it
};

// The guided commissioning of the editor's current card, step by step, without widgets: the card
// checked and saved, the device read, the card written and read back, the walk test on the live
// device and every output switched off at the end. The device jobs run on threads of their own and
// the control link on its worker, so nothing here waits for the device. Every step is kept as it
// goes: the jobs in the journal, the walk test in the check records. A walk test cut off is
// resumed under its own number. changed() comes whenever anything shown has changed.
class CommissioningFlow final : public QObject {
    Q_OBJECT
public:
    struct Devices {
        D2xx& jobCable;
        D2xx& controlCable;
    };

    CommissioningFlow(CardDatabase& database, Devices devices, CommissioningEditor editor,
                      CheckRecords& records, MessageSink& saveErrors, Clock& clock,
                      QObject* parent = nullptr);
    ~CommissioningFlow() override;  // shutDown()

    // From the first step; a check going on is ended first, its outputs switched off.
    void start();
    // A walk test cut off earlier for this card, written and verified before, is taken up again.
    // Until its outputs have been switched off (switchOffLeft) the flow asks for that first.
    [[nodiscard]] bool canResume() const { return m_unfinished.has_value(); }
    void resume();
    // The walk test ends by itself after this long; 0 (the default): when the installer ends it.
    void setWalkTestLimit(qint64 limitMs) { m_walkLimitMs = limitMs; }

    // Answers to question().
    void switchOffLeft();
    void saveEditsAndGoOn();
    void fixInEditor();
    void confirmMismatch();
    void switchCardGeneration();
    void jumperRemoved();
    void endWalkTest();
    // The installer's answer for the output (or SIM 2) the walk test holds on: it works (the
    // console got the message), or it does not.
    void answerHeld(bool works);
    // A key was bound to the card in the base during the walk test: its touch counts from now.
    void cardKeysChanged();
    // Run unattended, the walk test takes the device's confirmation of each switch alone; the
    // report then says nobody looked. Set before the walk test starts.
    void setUnattended(bool unattended) { m_unattended = unattended; }
    // The installer will not go on from the question asked: its step fails, saying why, and the
    // flow waits for nothing more.
    void decline();

    // Whatever way the check is left (the window closed, a signal, the session ending): a device
    // job is stopped and its thread joined, a walk test ends with every output switched off and
    // waits for the device to confirm it, for at most kShutDownWaitMs.
    void shutDown();
    // A write is going on: leaving now may leave the device half set up.
    [[nodiscard]] bool writing() const;

    [[nodiscard]] const CommissioningProgress& progress() const { return m_progress; }
    [[nodiscard]] FlowQuestion question() const { return m_question; }
    [[nodiscard]] const Card& card() const { return m_card; }
    [[nodiscard]] int row() const;
    [[nodiscard]] const std::optional<DeviceFindings>& findings() const { return m_findings; }
    [[nodiscard]] const QString& verdict() const { return m_verdict; }
    [[nodiscard]] bool verified() const { return m_verified; }
    // The hint while the device stays silent; empty otherwise.
    [[nodiscard]] const QString& hint() const { return m_hint; }
    // 0 before the device work, 1 reading, 2 writing, 3 reading back, 4 done.
    [[nodiscard]] int deviceWorkStage() const { return m_stage; }
    // The device work's line: the stage under way, or how it failed.
    [[nodiscard]] QString deviceWorkText() const;
    [[nodiscard]] bool deviceBusy() const { return m_jobs.busy(); }
    [[nodiscard]] const std::optional<WalkChecklist>& checklist() const { return m_checklist; }
    // The checklist item held on for the installer's answer; none when nothing is.
    [[nodiscard]] const ChecklistItem* heldItem() const
    {
        return m_checklist ? m_checklist->awaitingAnswer() : nullptr;
    }
    [[nodiscard]] const std::optional<ControlSession>& session() const { return m_session; }
    // The check has ended and its report can be made.
    [[nodiscard]] bool hasReport() const;
    [[nodiscard]] bool isRunning() const;
    // Outputs are being switched off, with nothing kept (switchOffLeft).
    [[nodiscard]] bool switchingOffLeft() const { return m_switchOffOnly && m_walk != nullptr; }
    // The editor holds edits not saved yet, which the card step asks to save first.
    [[nodiscard]] bool editsUnsaved() const { return m_editor.hasUnsavedEdits(); }

signals:
    void changed();

private:
    enum class JobPurpose {
        DeviceRead,
        Write,
        ReadBack
    };

    void set(CommissioningStep step, StepState state, QString reason = {});
    void ask(FlowQuestion question);
    void cardStep();
    void deviceStep();
    void writeStep();
    void walkStep(std::optional<ControlSession> earlier);
    void startJob(JobPurpose purpose);
    void jobEnded();
    [[nodiscard]] bool jobFailed(CommissioningStep step, const JobOutcome& outcome);
    void deviceRead(const DeviceJobResult& result);
    void written(const DeviceJobResult& result);
    void readBack(const DeviceJobResult& result);
    void journalRead(const DeviceJobResult& result);
    void journalWrite(const DeviceJobResult& result);
    void silenceCheck();
    void startLink(std::optional<ControlSession> earlier);
    void walkTick();
    void showWalk();
    void walkEnded();
    void leftSwitchedOff();
    void askAboutLeftOutputs();
    void stopDeviceWork();
    void findUnfinishedCheck();
    void takeCardFromBase();
    void recordWrite(const DeviceJobResult& result);

    CardDatabase& m_database;
    Devices m_devices;
    CommissioningEditor m_editor;
    CheckRecords& m_records;
    MessageSink& m_saveErrors;
    Clock& m_clock;

    CommissioningProgress m_progress;
    FlowQuestion m_question = FlowQuestion::None;
    int m_slot = -1;
    Card m_card{};
    qint64 m_cardRevision = 0;  // the base's revision of m_card when it was taken
    QString m_cableSerial;
    std::optional<DeviceFindings> m_findings;
    DeviceJobResult m_deviceRead;
    QString m_verdict;
    bool m_verified = false;
    QString m_hint;
    int m_stage = 0;

    DeviceJobRunner m_jobs;
    JobPurpose m_purpose = JobPurpose::DeviceRead;
    QTimer m_silence;

    std::unique_ptr<ControlLink> m_link;
    std::unique_ptr<WalkTestRun> m_walk;
    CheckKeptAsItGoes m_kept;
    QTimer m_ticks;
    QString m_shownChecklist;  // what the checklist showed at the last changed()
    std::optional<WalkChecklist> m_checklist;
    std::optional<ControlSession> m_session;
    std::optional<ControlSession> m_unfinished;
    bool m_unattended = false;
    qint64 m_walkLimitMs = 0;
    bool m_switchOffOnly = false;  // the link runs only to switch off what a cut-off check left on
    bool m_leftOnChecked = false;  // the outputs a cut-off check left have been switched off
};

// The walk test ticks this often.
inline constexpr int kWalkTickMs = 10;
// However the check is left, the device's confirmation that everything is off is waited for this
// long at most.
inline constexpr int kShutDownWaitMs = 3000;

}  // namespace k5t
