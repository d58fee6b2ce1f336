#include "JournalWriter.h"

#include "ProgrammingJournal.h"
#include "RecordsDatabase.h"
#include "server/WaitingRecords.h"

#include <QThread>

#include <chrono>
#include <utility>

namespace k5t {

JournalWriter::JournalWriter(RecordsPlace place, ProblemHandler onProblem, int busyTimeoutMs)
    : m_place(std::move(place)), m_onProblem(std::move(onProblem)), m_busyTimeoutMs(busyTimeoutMs)
{
    m_thread.reset(QThread::create([this] {
        writeLoop();
        m_writerEnd.markEnded();
    }));
    m_thread->setObjectName(QStringLiteral("journal writer"));
}

JournalWriter::~JournalWriter()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread->wait();
    m_writerEnd.seeEnded();  // the queue the writer last touched is ours to take down
}

void JournalWriter::add(JournalEntry entry)
{
    {
        const std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(entry));
        ++m_added;
        // Most runs write no entry at all: the thread starts with the first one, not with the
        // window.
        if (!std::exchange(m_started, true))
            m_thread->start();
    }
    m_changed.notify_all();
}

bool JournalWriter::waitUntilWritten(int timeoutMs)
{
    std::unique_lock lock(m_mutex);
    const std::uint64_t target = m_added;
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [this, target] { return m_finished >= target; });
}

bool JournalWriter::takeNext(JournalEntry& entry)
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_queue.empty() || m_stopping; });
    if (m_queue.empty())
        return false;  // stopping, and everything queued has been written
    entry = std::move(m_queue.front());
    m_queue.pop_front();
    return true;
}

void JournalWriter::finishedOne()
{
    {
        const std::lock_guard lock(m_mutex);
        ++m_finished;
    }
    m_changed.notify_all();
}

void JournalWriter::writeLoop()
{
    // Opened lazily by the first entry, on this thread, which alone uses the connection.
    std::unique_ptr<RecordsDatabase> records;
    JournalEntry entry;
    while (takeNext(entry)) {
        if (!records)
            records = std::make_unique<RecordsDatabase>(m_place, m_busyTimeoutMs);
        QString problem;
        bool keptHere = false;
        const bool added = addJournalEntryOrKeepIt(*records, m_place, entry, problem, keptHere);
        if ((!added || keptHere) && m_onProblem)
            m_onProblem(problem, keptHere);
        finishedOne();
    }
}

}  // namespace k5t
