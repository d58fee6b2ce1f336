/*
 * Reads an image through the link and decodes it into m_record. The record is cleared first, so a
 * failed open, a link error or a stop leaves no data from an earlier run.
 */
#include "ReadingJob.h"

#include "JobTexts.h"

namespace k5t {

ReadingJob::ReadingJob(D2xx& driver, Clock& clock, QString cableSerial)
    : m_cableSerial(std::move(cableSerial)), m_link(driver, clock)
{}

JobOutcome ReadingJob::run()
{
    m_record.fill(0);
    m_link.SetCableSerial(m_cableSerial);
    const OpenResult opened = m_link.OpenCable();
    if (opened != OPEN_OK)
        return JobOutcome::failed(openFailureReason(opened));
    switch (m_link.Start()) {
    case EXCHANGE_OK: return decodeReceived();
    case EXCHANGE_LINK_ERROR: return JobOutcome::failed(JobText::LinkError);
    case EXCHANGE_DEVICE_ERROR: return JobOutcome::failed(JobText::DeviceErrorWhileReading);
    case EXCHANGE_STOPPED: break;
    }
    return {};
}

JobOutcome ReadingJob::decodeReceived()
{
    const std::span<const std::uint8_t> received = m_link.image();
    // The CRC is checked first, and the short circuit keeps a damaged image from reaching the
    // decoder.
    if (!imageCrcMatches(received) || !decodeReadBack(received, m_record, m_generation))
        return JobOutcome::failed(JobText::BadData);
    // Taken only once decoding has succeeded. A failed version query does not fail the read; the
    // link's placeholder text is then copied.
    m_versionText = m_link.versionTextRead();
    return {true, false, {}};
}

}  // namespace k5t
