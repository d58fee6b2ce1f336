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

    // Valid in the hand-back.
    [[nodiscard]] const ReadBackRecord& readBackRecord() const { return m_job->readBackRecord(); }
    [[nodiscard]] int firmwareGeneration() const { return m_job->firmwareGeneration(); }
    [[nodiscard]] const QString& versionText() const { return m_job->versionText(); }

protected:
    [[nodiscard]] JobOutcome runJob() override;
    void stopJob() override;
    void releaseJob() override;

private:
    std::unique_ptr<ReadingJob> m_job;
};

}  // namespace k5t
