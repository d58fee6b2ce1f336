#include "TReadThread.h"

namespace k5t {

TReadThread::TReadThread(D2xx& driver, Clock& clock, QString cableSerial, HandBack handBack)
    : JobThread(std::move(handBack)),
      m_job(std::make_unique<ReadingJob>(driver, clock, std::move(cableSerial)))
{
}

TReadThread::~TReadThread()
{
    abandonAndWait();
}

JobOutcome TReadThread::runJob()
{
    return m_job->run();
}

void TReadThread::stopJob()
{
    m_job->stop();
}

void TReadThread::releaseJob()
{
    m_job.reset();
}

}  // namespace k5t
