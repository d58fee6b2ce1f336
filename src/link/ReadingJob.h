#pragma once

#include "FTDI_ReadCtrl.h"
#include "JobOutcome.h"
#include "data/ReadBack.h"

namespace k5t {

// Reads a device back: opens the cable, runs the read sequence, checks the image's CRC and
// decodes it into the newest layout. run() may be on any thread and stop() on another; the job is
// destroyed on the thread that ran it, since the serial cable it opened belongs to that thread.
class ReadingJob {
public:
    ReadingJob(D2xx& driver, Clock& clock, QString cableSerial);

    [[nodiscard]] JobOutcome run();
    bool stop()
    {
        m_link.Stop();
        return true;
    }
    [[nodiscard]] bool deviceAnswered() const { return m_link.deviceAnswered(); }

    [[nodiscard]] const ReadBackRecord& readBackRecord() const { return m_record; }
    [[nodiscard]] int firmwareGeneration() const { return m_generation; }
    // Three numbers joined by points, or "Н/Д" when the device did not tell its version.
    [[nodiscard]] const QString& versionText() const { return m_versionText; }
    // The bytes as the device sent them, before decoding.
    [[nodiscard]] std::span<const std::uint8_t> receivedImage() const { return m_link.image(); }

private:
    [[nodiscard]] JobOutcome decodeReceived();

    QString m_cableSerial;
    FTDI_ReadCtrl m_link;
    ReadBackRecord m_record{};
    int m_generation = kInitialReadBackGeneration;
    QString m_versionText = QStringLiteral("Н/Д");
};

}  // namespace k5t
