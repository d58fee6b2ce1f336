#pragma once

#include "JobThread.h"
#include "data/CardDatabase.h"
#include "link/ProgrammingJob.h"

#include <memory>

namespace k5t {

// Writes one card into a device. The card is copied when the thread is made, so the window's card
// can change under it without harm; the slot it came from and the revision taken are kept for the
// stamp.
class TProgThread final : public JobThread {
    Q_OBJECT
public:
    TProgThread(D2xx& driver, Clock& clock, const CardAtRevision& card, int slot,
                QString cableSerial, HandBack handBack);
    ~TProgThread() override;

    [[nodiscard]] int slot() const { return m_slot; }
    [[nodiscard]] const CardAtRevision& programmed() const { return m_programmed; }
    // The CRC-16 of the image written; valid in the hand-back.
    [[nodiscard]] std::uint16_t imageCrc() const { return m_imageCrc; }
    // The image the job built, empty when it built none; valid once the job has run.
    [[nodiscard]] const QByteArray& image() const { return m_image; }
    [[nodiscard]] const QString& cableSerial() const { return m_cableSerial; }

protected:
    [[nodiscard]] JobOutcome runJob() override;
    [[nodiscard]] bool stopJob() override;
    void releaseJob() override;

private:
    std::unique_ptr<ProgrammingJob> m_job;
    const int m_slot;
    const CardAtRevision m_programmed;
    const QString m_cableSerial;
    std::uint16_t m_imageCrc = 0;
    QByteArray m_image;
};

}  // namespace k5t
