/*
 * Forwards each cable call to a backend that is created from a loadable module on first use. Every
 * call passes through one accessor, which loads the module exactly once and afterwards returns the
 * same pointer, null if there is no backend. With a null pointer, listing and opening answer as if
 * no cable were attached, and calls that need an open cable answer that the handle is invalid.
 * Handles pass through unchanged, so they are the backend's own.
 */
#include "LazySerialD2xx.h"

#include "ProgramModule.h"
#include "SerialModule.h"

#include <utility>

namespace k5t {

namespace {

// A status that every caller takes for "no cable", which is what the user then has.
constexpr FtStatus kNoBackend = FtDeviceNotFound;

}  // namespace

LazySerialD2xx::LazySerialD2xx(QString explicitPortPath, QString moduleFolder)
    : m_explicitPortPath(std::move(explicitPortPath)), m_moduleFolder(std::move(moduleFolder))
{}

LazySerialD2xx::~LazySerialD2xx() = default;

// Threads that arrive during the first call block in call_once until it finishes, so none sees a
// half-made backend. The outcome is final: after a failed load later calls return null without
// trying again, and a module installed meanwhile is not picked up by this object.
D2xx* LazySerialD2xx::backend()
{
    std::call_once(m_made, [this] {
        const QString folder = m_moduleFolder.isEmpty() ? programModuleFolder() : m_moduleFolder;
        const ProgramModule module =
            loadProgramModule(folder, QStringLiteral("k5t-serial.so"), "k5t_serial_module",
                              kSerialModuleVersion, QStringLiteral("последовательных портов"));
        // The function table arrives untyped, so this cast holds only while the module is built
        // with the same SerialModuleFunctions layout.
        const auto* functions = static_cast<const SerialModuleFunctions*>(module.functions);
        if (functions != nullptr)
            m_backend.reset(functions->makeSerialD2xx(m_explicitPortPath));
        else
            m_failure = module.failure;
        // The windows can only say that no cable was found; the reason goes to the log.
        if (!m_failure.isEmpty())
            qWarning("%s", qPrintable(m_failure));
    });
    return m_backend.get();
}

// Goes through backend() first, so asking for the reason itself triggers the load if nothing has
// yet. It also means that m_failure is read only after call_once has completed, which makes the
// read free of races with the thread that wrote it.
QString LazySerialD2xx::failure()
{
    (void)backend();
    return m_failure;
}

FtStatus LazySerialD2xx::FT_CreateDeviceInfoList(std::uint32_t& count)
{
    // Cleared before the backend is sought, so a caller that sizes its list from the count gets an
    // empty list when there is none.
    count = 0;
    D2xx* real = backend();
    return real != nullptr ? real->FT_CreateDeviceInfoList(count) : kNoBackend;
}

FtStatus LazySerialD2xx::FT_GetDeviceInfoList(std::span<FtDeviceRecord> list, std::uint32_t& count)
{
    D2xx* real = backend();
    return real != nullptr ? real->FT_GetDeviceInfoList(list, count) : kNoBackend;
}

FtStatus LazySerialD2xx::FT_OpenEx(const char* arg, std::uint32_t flags, FtHandle& handle)
{
    // Without a backend the handle is left as the caller passed it; only the status tells that
    // nothing was opened.
    D2xx* real = backend();
    return real != nullptr ? real->FT_OpenEx(arg, flags, handle) : kNoBackend;
}

FtStatus LazySerialD2xx::FT_SetBaudRate(FtHandle handle, std::uint32_t baudRate)
{
    // With no backend FT_OpenEx cannot have succeeded, so whatever handle arrives here was never
    // issued; hence the invalid-handle status instead of kNoBackend. The other calls that take a
    // handle follow the same rule.
    D2xx* real = backend();
    return real != nullptr ? real->FT_SetBaudRate(handle, baudRate) : FtInvalidHandle;
}

FtStatus LazySerialD2xx::FT_SetDataCharacteristics(FtHandle handle, std::uint8_t wordLength,
                                                   std::uint8_t stopBits, std::uint8_t parity)
{
    D2xx* real = backend();
    return real != nullptr ? real->FT_SetDataCharacteristics(handle, wordLength, stopBits, parity)
                           : FtInvalidHandle;
}

FtStatus LazySerialD2xx::FT_SetFlowControl(FtHandle handle, std::uint16_t flowControl,
                                           std::uint8_t xon, std::uint8_t xoff)
{
    D2xx* real = backend();
    return real != nullptr ? real->FT_SetFlowControl(handle, flowControl, xon, xoff)
                           : FtInvalidHandle;
}

FtStatus LazySerialD2xx::FT_SetLatencyTimer(FtHandle handle, std::uint8_t ms)
{
    D2xx* real = backend();
    return real != nullptr ? real->FT_SetLatencyTimer(handle, ms) : FtInvalidHandle;
}

FtStatus LazySerialD2xx::FT_SetTimeouts(FtHandle handle, std::uint32_t readTimeoutMs,
                                        std::uint32_t writeTimeoutMs)
{
    D2xx* real = backend();
    return real != nullptr ? real->FT_SetTimeouts(handle, readTimeoutMs, writeTimeoutMs)
                           : FtInvalidHandle;
}

FtStatus LazySerialD2xx::FT_GetStatus(FtHandle handle, std::uint32_t& rxBytes,
                                      std::uint32_t& txBytes, std::uint32_t& eventStatus)
{
    D2xx* real = backend();
    return real != nullptr ? real->FT_GetStatus(handle, rxBytes, txBytes, eventStatus)
                           : FtInvalidHandle;
}

FtStatus LazySerialD2xx::FT_Read(FtHandle handle, void* buffer, std::uint32_t bytesToRead,
                                 std::uint32_t& bytesReturned)
{
    // Set before forwarding, so without a backend the caller sees zero bytes and not a leftover
    // count from an earlier read.
    bytesReturned = 0;
    D2xx* real = backend();
    return real != nullptr ? real->FT_Read(handle, buffer, bytesToRead, bytesReturned)
                           : FtInvalidHandle;
}

FtStatus LazySerialD2xx::FT_Write(FtHandle handle, const void* buffer, std::uint32_t bytesToWrite,
                                  std::uint32_t& bytesWritten)
{
    // As in FT_Read, a call that reaches no backend reports nothing written.
    bytesWritten = 0;
    D2xx* real = backend();
    return real != nullptr ? real->FT_Write(handle, buffer, bytesToWrite, bytesWritten)
                           : FtInvalidHandle;
}

FtStatus LazySerialD2xx::FT_Close(FtHandle handle)
{
    D2xx* real = backend();
    return real != nullptr ? real->FT_Close(handle) : FtInvalidHandle;
}

void LazySerialD2xx::setAnswerCompleteness(FtHandle handle, AnswerCompleteness isComplete)
{
    // Without a backend the predicate is simply dropped, as there is no exchange it could serve.
    if (D2xx* real = backend())
        real->setAnswerCompleteness(handle, std::move(isComplete));
}

}  // namespace k5t
