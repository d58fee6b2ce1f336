#include "TKeyThread.h"

#include "platform/OneWireKeyReading.h"

namespace k5t {

TKeyThread::TKeyThread(OneWire& reader, const Clock& clock, KeyReadFlags& flags,
                       KeyEntry& resultEntry, std::function<void(int)> showCount,
                       std::function<void()> completionStep)
    : m_reader(reader),
      m_clock(clock),
      m_flags(flags),
      m_resultEntry(resultEntry),
      m_showCount(std::move(showCount)),
      m_completionStep(std::move(completionStep))
{}

TKeyThread::~TKeyThread()
{
    // The owner stops the reader and waits before releasing; this only guards against a thread
    // outliving its object.
    requestStop();
    wait();
    m_runEnd.seeEnded();
}

void TKeyThread::requestStop()
{
    m_stopRequested = true;
    m_handOff.abandon();
}

void TKeyThread::run()
{
    const KeyReadResult result = readConfirmedKey(m_reader, m_clock, m_stopRequested,
                                                  [this](int count) { postCount(count); });
    if (result.outcome == KeyReadOutcome::Confirmed) {
        m_resultEntry.code = keyCodeFromOneWireId(result.identifier);
        m_flags.keyReadDone = true;
    } else if (result.outcome != KeyReadOutcome::Stopped) {
        m_flags.readerErrorText = keyReadFailureText(result);
        m_flags.keyReadError = true;
    }
    handBackCompletion();
    m_runEnd.markEnded();
}

void TKeyThread::postCount(int count)
{
    // This object lives on the user-interface thread, so the call runs there.
    QMetaObject::invokeMethod(
        this, [this, count] { m_showCount(count); }, Qt::QueuedConnection);
}

void TKeyThread::handBackCompletion()
{
    if (m_stopRequested.load())
        return;  // stopped by Cancel: there is nothing to complete
    (void)m_handOff.runAndWait(m_completionStep);
}

}  // namespace k5t
