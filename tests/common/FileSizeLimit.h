#pragma once

#include <sys/resource.h>

#include <csignal>

namespace k5t::test {

// A disk that fills up after `bytes`, for root too: a file-size limit, with the signal that
// would kill the process at it ignored, so that a write past it merely fails.
inline constexpr rlim_t kFullDiskBytes = 1 << 20;

// For this process, for as long as it lives.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes = kFullDiskBytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        rlimit small = m_saved;
        small.rlim_cur = bytes;
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_saved{};
    void (*m_oldHandler)(int) = SIG_DFL;
};

// For a child process, between its fork and its exec (QProcess::setChildProcessModifier): both
// the limit and the ignored signal carry over into the program it runs.
inline void limitFileSizeInChild()
{
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = kFullDiskBytes;
    std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &limit);
}

}  // namespace k5t::test
