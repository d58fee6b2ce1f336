/*
 * Runs one device read or write at a time on a fresh thread: start() launches it, the thread fills
 * the result and posts ended() to the owner's thread, and collect() joins it and hands the result
 * over. The result needs no lock, since the owner touches it only before the thread starts and
 * after the join. The mutex guards the functions through which stop() and deviceAnswered() reach
 * the living job, and the answer kept after it.
 */
#include "DeviceJobRunner.h"

#include "link/ProgrammingJob.h"
#include "link/ReadingJob.h"

#include <QMetaObject>

namespace k5t {

namespace {

template <typename Bytes>
QByteArray jobBytes(const Bytes& bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qsizetype>(bytes.size()));
}

}  // namespace

DeviceJobRunner::DeviceJobRunner(QObject* parent) : QObject(parent) {}

DeviceJobRunner::~DeviceJobRunner()
{
    if (!busy())
        return;
    stop();
    (void)collect();
}

void DeviceJobRunner::start(Kind kind, D2xx& driver, Clock& clock, QString cableSerial, Card card)
{
    Q_ASSERT(!busy());
    m_kind = kind;
    m_result = DeviceJobResult{};
    m_stopAsked = false;
    m_answered = false;
    m_ran = false;
    const std::uint64_t number = ++m_jobNumber;
    m_thread.reset(
        QThread::create([this, &driver, &clock, serial = std::move(cableSerial), card, number] {
            run(driver, clock, serial, card);
            m_ran.store(true, std::memory_order_release);
            QMetaObject::invokeMethod(
                this,
                [this, number] {
                    // The signal may still be queued when its job has been collected: if job 2 has
                    // been started by then, 1 no longer equals 2 and it is dropped.
                    if (number == m_jobNumber && busy())
                        emit ended();
                },
                Qt::QueuedConnection);
        }));
    m_thread->setObjectName(QStringLiteral("DeviceJobRunner"));
    m_thread->start();
}

void DeviceJobRunner::stop()
{
    // Set before the lock is taken: if the job is not published yet, runHeld() finds the flag
    // afterwards, so the stop is not lost in either order.
    m_stopAsked = true;
    const std::lock_guard lock(m_jobMutex);
    if (m_stopJob)
        m_stopJob();
}

bool DeviceJobRunner::deviceAnswered() const
{
    const std::lock_guard lock(m_jobMutex);
    return m_jobAnswered ? m_jobAnswered() : m_answered;
}

DeviceJobResult DeviceJobRunner::collect()
{
    if (!m_thread)
        return {};
    m_thread->wait();
    m_thread.reset();
    // The job's last store, seen here, orders everything it wrote before our reads.
    if (!m_ran.load(std::memory_order_acquire))
        return {};
    return std::move(m_result);
}

template <typename Job>
JobOutcome DeviceJobRunner::runHeld(Job& job)
{
    {
        const std::lock_guard lock(m_jobMutex);
        m_stopJob = [&job] { (void)job.stop(); };
        m_jobAnswered = [&job] { return job.deviceAnswered(); };
    }
    // A stop that came before the job was made still counts.
    if (m_stopAsked)
        (void)job.stop();
    // Runs without the mutex held, or stop() would block until the job had ended by itself.
    const JobOutcome outcome = job.run();
    const std::lock_guard lock(m_jobMutex);
    // The answer is kept and the functions are cleared under one lock, before run() destroys the
    // job they refer to.
    m_answered = job.deviceAnswered();
    m_stopJob = nullptr;
    m_jobAnswered = nullptr;
    return outcome;
}

void DeviceJobRunner::run(D2xx& driver, Clock& clock, const QString& cableSerial, const Card& card)
{
    if (m_kind == Kind::Read) {
        ReadingJob job(driver, clock, cableSerial);
        m_result.outcome = runHeld(job);
        m_result.record = job.readBackRecord();
        m_result.firmwareGeneration = job.firmwareGeneration();
        m_result.versionText = job.versionText();
        m_result.received = jobBytes(job.receivedImage());
        return;
    }
    ProgrammingJob job(driver, clock, card, cableSerial);
    m_result.outcome = runHeld(job);
    m_result.imageCrc = job.imageCrc();
    m_result.image = jobBytes(job.image());
}

}  // namespace k5t
