#include "OwfsSession.h"

#include <owcapi.h>

#include <atomic>
#include <cstdlib>
#include <mutex>

namespace k5t {

namespace {

std::atomic<bool> g_sessionLives{false};

std::mutex& libraryLock()
{
    static std::mutex lock;
    return lock;
}

}  // namespace

std::unique_ptr<OwfsSession> OwfsSession::start(const QString& arguments)
{
    if (g_sessionLives.exchange(true))
        return nullptr;
    std::lock_guard lock(libraryLock());
    // A failed start leaves nothing to finish.
    if (OW_init(arguments.toLocal8Bit().constData()) < 0) {
        g_sessionLives = false;
        return nullptr;
    }
    return std::unique_ptr<OwfsSession>(new OwfsSession);
}

OwfsSession::~OwfsSession()
{
    {
        std::lock_guard lock(libraryLock());
        OW_finish();
    }
    g_sessionLives = false;
}

std::optional<QByteArray> OwfsSession::get(const QByteArray& path)
{
    std::lock_guard lock(libraryLock());
    char* buffer = nullptr;
    std::size_t length = 0;
    const ssize_t result = OW_get(path.constData(), &buffer, &length);
    // The library allocates the answer with malloc and leaves its release to the caller.
    const std::unique_ptr<char, decltype(&std::free)> owned(buffer, &std::free);
    if (result < 0 || !buffer)
        return std::nullopt;
    return QByteArray(buffer, static_cast<qsizetype>(length));
}

}  // namespace k5t
