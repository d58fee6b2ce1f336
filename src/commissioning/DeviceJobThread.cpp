/*
 * Runs a single device read or write on the thread this object stands for and leaves what it found
 * for the owner to take after finished(). While the job lives, two functions kept under the mutex
 * let other threads stop it or ask whether the device has answered. Once it has gone, stop() has
 * nothing to call and the last answer is given from a kept copy.
 */
#include "DeviceJobThread.h"

#include "link/ProgrammingJob.h"
#include "link/ReadingJob.h"

namespace k5t {

DeviceJobThread::DeviceJobThread(Kind kind, D2xx& driver, Clock& clock, QString cableSerial,
                                 Card card, QObject* parent)
    : QThread(parent),
      m_kind(kind),
      m_driver(driver),
      m_clock(clock),
      m_cableSerial(std::move(cableSerial)),
      m_card(card)
{}

DeviceJobThread::~DeviceJobThread()
{
    // The join must come here, while the members that run() uses still exist; without the stop it
    // would last as long as the job.
    stop();
    wait();
}

void DeviceJobThread::stop()
{
    m_stopAsked = true;
    const std::lock_guard lock(m_jobMutex);
    if (m_stopJob)
        m_stopJob();
}

bool DeviceJobThread::deviceAnswered() const
{
    const std::lock_guard lock(m_jobMutex);
    return m_jobAnswered ? m_jobAnswered() : m_answered;
}

template <typename Job>
JobOutcome DeviceJobThread::runHeld(Job& job)
{
    {
        const std::lock_guard lock(m_jobMutex);
        m_stopJob = [&job] { (void)job.stop(); };
        m_jobAnswered = [&job] { return job.deviceAnswered(); };
    }
    // A stop that came before the job was made still counts.
    if (m_stopAsked)
        (void)job.stop();
    const JobOutcome outcome = job.run();
    // Taking the lock lets a stop() already calling into the job finish before the job is
    // destroyed.
    const std::lock_guard lock(m_jobMutex);
    m_answered = job.deviceAnswered();
    m_stopJob = nullptr;
    m_jobAnswered = nullptr;
    return outcome;
}

void DeviceJobThread::run()
{
    if (m_kind == Kind::Read) {
        ReadingJob job(m_driver, m_clock, m_cableSerial);
        m_result.outcome = runHeld(job);
        m_result.record = job.readBackRecord();
        m_result.firmwareGeneration = job.firmwareGeneration();
        m_result.versionText = job.versionText();
        const auto received = job.receivedImage();
        // The bytes are copied, because the job is destroyed when this block ends.
        m_result.received = QByteArray(reinterpret_cast<const char*>(received.data()),
                                       static_cast<qsizetype>(received.size()));
        return;
    }
    ProgrammingJob job(m_driver, m_clock, m_card, m_cableSerial);
    m_result.outcome = runHeld(job);
    m_result.imageCrc = job.imageCrc();
    const auto image = job.image();
    m_result.image = QByteArray(reinterpret_cast<const char*>(image.data()),
                                static_cast<qsizetype>(image.size()));
}

}  // namespace k5t
