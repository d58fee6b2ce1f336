#pragma once

#include <QString>

namespace k5t {

// How a job ended, for its hand-back. A stopped job sets neither flag.
struct JobOutcome {
    bool jobSucceeded = false;
    bool jobFailed = false;
    QString failureReason;

    [[nodiscard]] static JobOutcome failed(QString reason)
    {
        return {false, true, std::move(reason)};
    }
    [[nodiscard]] bool wasStopped() const { return !jobSucceeded && !jobFailed; }
};

// The reason for a failed open; the same for both jobs.
[[nodiscard]] QString openFailureReason(int openResult);

}  // namespace k5t
