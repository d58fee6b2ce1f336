#pragma once

#include "JournalEntry.h"
#include "RecordsPlace.h"
#include "platform/ThreadHandOff.h"

#include <QString>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

class QThread;

namespace k5t {

// Adds journal entries on a thread of its own, in the order given, so that a journal held by
// another program (up to the busy timeout for every entry) never holds up the window. The thread
// starts with the first entry and has its own connection to the records file. Whatever cannot be
// written is reported to `onProblem` on that thread; the window passes it on to its own thread.
// A server's journal that does not take an entry has it kept on this computer (WaitingRecords.h):
// `keptHere` then says the entry is not lost.
class JournalWriter {
public:
    using ProblemHandler = std::function<void(const QString& problem, bool keptHere)>;

    JournalWriter(RecordsPlace place, ProblemHandler onProblem, int busyTimeoutMs = 3000);
    // Writes what is still queued, then ends the thread.
    ~JournalWriter();
    JournalWriter(const JournalWriter&) = delete;
    JournalWriter& operator=(const JournalWriter&) = delete;

    void add(JournalEntry entry);
    // Waits until every entry added so far has been written or given up; false on timeout.
    [[nodiscard]] bool waitUntilWritten(int timeoutMs);

private:
    void writeLoop();
    [[nodiscard]] bool takeNext(JournalEntry& entry);
    void finishedOne();

    const RecordsPlace m_place;
    const ProblemHandler m_onProblem;
    const int m_busyTimeoutMs;
    std::mutex m_mutex;  // guards the queue, the counts, the stop request and the start
    std::condition_variable m_changed;
    std::deque<JournalEntry> m_queue;
    std::uint64_t m_added = 0;
    std::uint64_t m_finished = 0;
    bool m_stopping = false;
    bool m_started = false;
    ThreadEndMark m_writerEnd;
    std::unique_ptr<QThread> m_thread;
};

}  // namespace k5t
