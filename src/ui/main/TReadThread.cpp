/*
 * Runs one ReadingJob on the thread and copies out the record, generation, version text and raw
 * bytes, which outlive the job once releaseJob() drops it.
 */
#include "TReadThread.h"

namespace k5t {

TReadThread::TReadThread(D2xx& driver, Clock& clock, QString cableSerial, HandBack handBack)
    : JobThread(std::move(handBack)),
      m_job(std::make_unique<ReadingJob>(driver, clock, cableSerial)),
      m_cableSerial(std::move(cableSerial))
{}

TReadThread::~TReadThread()
{
    // Called here while the members runJob() writes to still exist; by the base destructor they
    // would be gone.
    abandonAndWait();
}

JobOutcome TReadThread::runJob()
{
    JobOutcome outcome = m_job->run();
    m_record = m_job->readBackRecord();
    m_generation = m_job->firmwareGeneration();
    m_versionText = m_job->versionText();
    const auto received = m_job->receivedImage();
    m_received =
        QByteArray(reinterpret_cast<const char*>(received.data()), qsizetype(received.size()));
    return outcome;
}

bool TReadThread::stopJob()
{
    return m_job->stop();
}

void TReadThread::releaseJob()
{
    m_job.reset();
}

}  // namespace k5t
