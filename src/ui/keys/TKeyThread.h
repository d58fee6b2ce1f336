#pragma once

#include "data/Card.h"
#include "platform/ThreadHandOff.h"

#include <QThread>

#include <atomic>
#include <functional>

namespace k5t {

class Clock;
class OneWire;

// What the reader dialog and its worker share: a key was confirmed, or the reader is unusable and
// why. The dialog clears them before it starts a worker and reads them in the completion step; the
// worker writes the text before it hands that step over.
struct KeyReadFlags {
    std::atomic<bool> keyReadDone{false};
    std::atomic<bool> keyReadError{false};
    QString readerErrorText;
};

// Reads one key from the PC's reader for the reader dialog (readConfirmedKey), writes its code into
// the dialog's entry, and hands the completion step to the user-interface thread.
//
// The count goes over as it comes, without waiting; for the completion step the worker waits until
// the step has run *or* it was asked to stop (UiThreadCall). So Cancel, which stops the worker and
// then waits for it on the user-interface thread, can never wait for a worker that is itself
// waiting for the user-interface thread. What is still posted when the thread object is released
// is dropped with it.
class TKeyThread final : public QThread {
    Q_OBJECT

public:
    TKeyThread(OneWire& reader, const Clock& clock, KeyReadFlags& flags, KeyEntry& resultEntry,
               std::function<void(int)> showCount, std::function<void()> completionStep);
    ~TKeyThread() override;

    // The terminate request: tested before every read, and it ends a wait for the completion
    // step. A read already blocking is ended by the reader's StopAll1WireOperations.
    void requestStop();
    [[nodiscard]] bool stopRequested() const { return m_stopRequested.load(); }
    [[nodiscard]] bool handedBack() const { return m_handOff.ran(); }  // completion step ran

protected:
    void run() override;

private:
    void postCount(int count);
    void handBackCompletion();

    OneWire& m_reader;
    const Clock& m_clock;
    KeyReadFlags& m_flags;
    KeyEntry& m_resultEntry;
    const std::function<void(int)> m_showCount;
    const std::function<void()> m_completionStep;

    std::atomic<bool> m_stopRequested{false};
    UiThreadCall m_handOff{*this};
    ThreadEndMark m_runEnd;
};

}  // namespace k5t
