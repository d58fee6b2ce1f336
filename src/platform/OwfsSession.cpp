#include "OwfsSession.h"

#include <owcapi.h>

#include <QLibrary>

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

// The library (and through it avahi, libusb and libftdi) is loaded with the first session rather
// than at start-up: most runs never use it, and every start would pay for its loading. The
// header's own declarations give the calls their types.
struct OwfsCalls {
    decltype(&OW_init) init = nullptr;
    decltype(&OW_get) get = nullptr;
    decltype(&OW_finish) finish = nullptr;
};

template <class Call>
Call resolved(QLibrary& library, const char* name)
{
    return reinterpret_cast<Call>(library.resolve(name));
}

std::optional<OwfsCalls> loadOwfs()
{
    QLibrary library(QStringLiteral("owcapi-3.2"), 4);  // libowcapi-3.2.so.4, stays loaded
    if (!library.load())
        return std::nullopt;
    OwfsCalls calls{resolved<decltype(&OW_init)>(library, "OW_init"),
                    resolved<decltype(&OW_get)>(library, "OW_get"),
                    resolved<decltype(&OW_finish)>(library, "OW_finish")};
    if (!calls.init || !calls.get || !calls.finish)
        return std::nullopt;
    return calls;
}

// Null when the library is missing; callers hold libraryLock().
const OwfsCalls* owfs()
{
    static const std::optional<OwfsCalls> calls = loadOwfs();
    return calls ? &*calls : nullptr;
}

}  // namespace

std::unique_ptr<OwfsSession> OwfsSession::start(const QString& arguments)
{
    if (g_sessionLives.exchange(true))
        return nullptr;
    std::lock_guard lock(libraryLock());
    // A failed start leaves nothing to finish.
    if (owfs() == nullptr || owfs()->init(arguments.toLocal8Bit().constData()) < 0) {
        g_sessionLives = false;
        return nullptr;
    }
    return std::unique_ptr<OwfsSession>(new OwfsSession);
}

OwfsSession::~OwfsSession()
{
    {
        std::lock_guard lock(libraryLock());
        owfs()->finish();
    }
    g_sessionLives = false;
}

std::optional<QByteArray> OwfsSession::get(const QByteArray& path)
{
    std::lock_guard lock(libraryLock());
    char* buffer = nullptr;
    std::size_t length = 0;
    const ssize_t result = owfs()->get(path.constData(), &buffer, &length);
    // The library allocates the answer with malloc and leaves its release to the caller.
    const std::unique_ptr<char, decltype(&std::free)> owned(buffer, &std::free);
    if (result < 0 || !buffer)
        return std::nullopt;
    return QByteArray(buffer, static_cast<qsizetype>(length));
}

}  // namespace k5t
