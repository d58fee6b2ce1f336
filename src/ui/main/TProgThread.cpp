/*
 * Runs one ProgrammingJob on the thread and keeps copies of its CRC and image, so they can still
 * be read after releaseJob() destroys the job.
 */
#include "TProgThread.h"

namespace k5t {

// m_job is declared before m_cableSerial, so the job gets the serial before it is moved from.
TProgThread::TProgThread(D2xx& driver, Clock& clock, const CardAtRevision& card, int slot,
                         QString cableSerial, HandBack handBack)
    : JobThread(std::move(handBack)),
      m_job(std::make_unique<ProgrammingJob>(driver, clock, card.card, cableSerial)),
      m_slot(slot),
      m_programmed(card),
      m_cableSerial(std::move(cableSerial))
{}

TProgThread::~TProgThread()
{
    abandonAndWait();
}

JobOutcome TProgThread::runJob()
{
    JobOutcome outcome = m_job->run();
    m_imageCrc = m_job->imageCrc();
    const auto image = m_job->image();
    m_image = QByteArray(reinterpret_cast<const char*>(image.data()), qsizetype(image.size()));
    return outcome;
}

bool TProgThread::stopJob()
{
    return m_job->stop();
}

void TProgThread::releaseJob()
{
    m_job.reset();
}

}  // namespace k5t
