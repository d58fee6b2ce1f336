/*
 * Carries out one programming job: encode the card, open the cable with that image staged, run the
 * exchange and turn its result into a JobOutcome. Encoding comes first, so a card that yields no
 * image fails before the cable is opened.
 */
#include "ProgrammingJob.h"

#include "JobTexts.h"
#include "data/DayDate.h"
#include "data/DeviceImage.h"

#include <QRandomGenerator>

namespace k5t {

ProgrammingJob::ProgrammingJob(D2xx& driver, Clock& clock, const Card& card, QString cableSerial)
    : m_clock(clock), m_card(card), m_cableSerial(std::move(cableSerial)), m_link(driver, clock)
{}

JobOutcome ProgrammingJob::run()
{
    const QDateTime now = m_clock.now();
    // Seeded afresh for every job: two images of one card built in one second still differ.
    QRandomGenerator random(static_cast<quint32>(now.toMSecsSinceEpoch()));
    m_imageLength =
        encodeDeviceImage(m_card, m_image, m_imageCrc, m_card.firmwareVersion, now, random);
    if (m_imageLength == 0)
        return JobOutcome::failed(JobText::UnknownFirmware);

    m_link.SetCableSerial(m_cableSerial);
    // image() is cut to m_imageLength, so it is meaningful here only because encoding has already
    // set that length.
    const OpenResult opened = m_link.OpenCable(image());
    if (opened != OPEN_OK)
        return JobOutcome::failed(openFailureReason(opened));
    switch (m_link.Start()) {
    case EXCHANGE_OK: return {true, false, {}};
    case EXCHANGE_LINK_ERROR: return JobOutcome::failed(JobText::LinkError);
    case EXCHANGE_DEVICE_ERROR: return JobOutcome::failed(JobText::DeviceErrorWhileProgramming);
    case EXCHANGE_STOPPED: break;
    }
    // With neither flag set, wasStopped() holds for this outcome.
    return {};
}

}  // namespace k5t
