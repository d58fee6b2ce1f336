#pragma once

#include "JobThread.h"
#include "link/ReadingJob.h"

#include <memory>

namespace k5t {

// Reads a device back; on success the hand-back shows what was read.
class TReadThread final : public JobThread {
    Q_OBJECT
public:
    TReadThread(D2xx& driver, Clock& clock, QString cableSerial, HandBack handBack);
    ~TReadThread() override;

    // What the job found, kept once it has run: the hand-back reads it, and so does the journal
    // after the job has been let go.
    [[nodiscard]] const ReadBackRecord& readBackRecord() const { return m_record; }
    [[nodiscard]] int firmwareGeneration() const { return m_generation; }
    [[nodiscard]] const QString& versionText() const { return m_versionText; }
    // The bytes as the device sent them.
    [[nodiscard]] const QByteArray& receivedImage() const { return m_received; }
    [[nodiscard]] const QString& cableSerial() const { return m_cableSerial; }

protected:
    [[nodiscard]] JobOutcome runJob() override;
    [[nodiscard]] bool stopJob() override;
    void releaseJob() override;

private:
    std::unique_ptr<ReadingJob> m_job;
    const QString m_cableSerial;
    ReadBackRecord m_record{};
    int m_generation = kInitialReadBackGeneration;
    QString m_versionText;
    QByteArray m_received;
};

}  // namespace k5t
