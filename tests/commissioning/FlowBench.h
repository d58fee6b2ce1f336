#pragma once

// The window's flow on emulated devices in real time, as the flow's and the window's tests set it
// up: a programming device and a control device behind their cables, a card base with one card,
// and an editor that holds no edits unless told.
#include "commissioning/CheckRecords.h"
#include "commissioning/CommissioningFlow.h"
#include "common/RecordingMessageSink.h"
#include "data/CardDatabase.h"
#include "data/CardFixtures.h"
#include "emulator/ControlDevice.h"
#include "emulator/EmulatedD2xx.h"
#include "emulator/ProgrammingDevice.h"
#include "emulator/SampleDeviceImage.h"
#include "platform/Clock.h"

#include <QTemporaryDir>
#include <QTest>

namespace k5t::test {

inline constexpr int kFlowSlot = 0;

// The programming device and the control device behind their cables, a card base with one card,
// and an editor that holds no edits unless told.
struct FlowBench {
    QTemporaryDir dir;
    RealClock clock;
    ProgrammingDevice programming{clock};
    EmulatedD2xx jobCable{clock};
    ControlDevice control{clock};
    EmulatedD2xx controlCable{clock};
    CardDatabase database{dir.filePath(QStringLiteral("cards.dat"))};
    CheckRecordsInMemory records;
    RecordingMessageSink messages;
    bool unsavedEdits = false;
    std::optional<Card> savedEdits;  // what «Сохранить» stores
    QStringList shownFields;
    int fixes = 0;
    QList<JournalEntry> journal;

    FlowBench()
    {
        programming.setStoredImage(sampleDeviceImage(2));
        jobCable.attach("K5TFLOW1", programming, "K5T cable");
        controlCable.attach("K5TCTRL1", control, "K5T control cable");
        Card card = checkedCard(4711, QStringLiteral("77"));
        card.firmwareVersion = 2;
        card.keys = {};
        database.store(kFlowSlot, card);
        database.currentIndex = kFlowSlot;
    }

    CommissioningEditor editor()
    {
        CommissioningEditor e;
        e.currentSlot = [this] { return database.currentIndex; };
        e.hasUnsavedEdits = [this] { return unsavedEdits; };
        e.showFailedField = [this](const QString& name) { shownFields << name; };
        e.saveEdits = [this]() -> std::optional<QString> {
            unsavedEdits = false;
            if (savedEdits)
                database.store(database.currentIndex, *savedEdits);
            return std::nullopt;
        };
        e.fixInEditor = [this] { ++fixes; };
        e.cableSerial = [] { return QStringLiteral("K5TFLOW1"); };
        e.addJournalEntry = [this](JournalEntry entry) { journal.append(std::move(entry)); };
        return e;
    }

    std::unique_ptr<CommissioningFlow> flow()
    {
        return std::make_unique<CommissioningFlow>(
            database, CommissioningFlow::Devices{jobCable, controlCable}, editor(), records,
            messages, clock);
    }
};

inline StepState stateOf(const CommissioningFlow& flow, CommissioningStep step)
{
    return flow.progress().status(step).state;
}

inline const ChecklistItem* checklistItem(const CommissioningFlow& flow, const QString& titleStart)
{
    if (!flow.checklist())
        return nullptr;
    for (const ChecklistItem& item : flow.checklist()->items())
        if (item.title.startsWith(titleStart))
            return &item;
    return nullptr;
}

// Into the walk test: written, verified, the jumper taken off.
inline void walkUpToTheWalkTest(CommissioningFlow& flow)
{
    flow.start();
    QTRY_COMPARE_WITH_TIMEOUT(flow.question(), FlowQuestion::Jumper, 30000);
    flow.jumperRemoved();
    QTRY_COMPARE_WITH_TIMEOUT(flow.question(), FlowQuestion::Walking, 10000);
}

}  // namespace k5t::test
