#pragma once

#include "FTDI_Controller.h"
#include "JobOutcome.h"
#include "data/Card.h"
#include "data/DeviceImage.h"
#include "data/ProgrammingStamp.h"

#include <QDateTime>

namespace k5t {

// Writes one card into a device: builds its image, opens the cable, runs the write sequence and
// says how it went. It works on a copy of the card taken when it is made, so the card can be
// stamped by whoever hands the outcome back. run() may be on any thread and stop() on another; the
// job is destroyed on the thread that ran it, since the serial cable it opened belongs to that
// thread.
class ProgrammingJob {
public:
    ProgrammingJob(D2xx& driver, Clock& clock, const Card& card, QString cableSerial);

    [[nodiscard]] JobOutcome run();
    // Returns whether the stop came in time to keep the card out of the device; when it did not,
    // the device's answer to the end frame decides the outcome.
    bool stop()
    {
        m_link.Stop();
        return !m_link.endFrameCommitted();
    }
    [[nodiscard]] bool deviceAnswered() const { return m_link.deviceAnswered(); }

    // The CRC-16 of the image built by run(), which becomes the card's programming identifier.
    [[nodiscard]] std::uint16_t imageCrc() const { return m_imageCrc; }
    [[nodiscard]] std::size_t imageLength() const { return m_imageLength; }
    // The image built by run(), empty when none was (an unknown firmware generation).
    [[nodiscard]] std::span<const std::uint8_t> image() const
    {
        return std::span<const std::uint8_t>(m_image).first(m_imageLength);
    }

private:
    Clock& m_clock;
    Card m_card;
    QString m_cableSerial;
    FTDI_Controller m_link;
    ImageBuffer m_image{};
    std::uint16_t m_imageCrc = 0;
    std::size_t m_imageLength = 0;
};

}  // namespace k5t
