/*
 * Runs one key reading from listing the ports to closing the handle. Reads repeat until the same
 * key has been confirmed, the reader fails or a stop is requested. Whoever stops it should set the
 * flag before calling StopAll1WireOperations, so that the ended read is seen as a stop and not as
 * a failure.
 */
#include "OneWireKeyReading.h"

#include "Clock.h"
#include "OneWireKeyConfirmation.h"
#include "OneWireReaderTexts.h"

namespace k5t {

namespace {

KeyReadResult readUntilConfirmed(OneWire& reader, std::int32_t handle, const Clock& clock,
                                 const std::atomic<bool>& stopRequested,
                                 const std::function<void(int)>& showCount)
{
    OneWireKeyConfirmation confirmation;
    while (!stopRequested.load()) {
        OneWireId buffer{};
        const std::int32_t result = reader.Read1WireBlocking(handle, buffer);
        // Tested before the result is looked at, so even a key read during the stop is not
        // counted.
        if (stopRequested.load())
            break;
        if (result == kOneWireKeyRead)
            confirmation.addRead(buffer, clock.tickMs());
        else if (result != kOneWireNoKey)
            return {KeyReadOutcome::ReaderError, {}, {}};
        showCount(confirmation.count());
        if (confirmation.confirmed())
            return {KeyReadOutcome::Confirmed, confirmation.candidate(), {}};
    }
    return {KeyReadOutcome::Stopped, {}, {}};
}

}  // namespace

KeyReadResult readConfirmedKey(OneWire& reader, const Clock& clock,
                               const std::atomic<bool>& stopRequested,
                               const std::function<void(int)>& showCount)
{
    // Must precede the open, since AutomaticOneWire chooses its reader while listing the ports.
    const bool portFound = reader.Enum1WirePorts() >= 1;
    // The open is tried even without a port found; a handle it gives is closed like any other.
    const std::int32_t handle = reader.Open1WirePort(0);
    KeyReadResult result{KeyReadOutcome::ReaderError, {}, {}};
    if (handle == kOneWireAccessDenied)
        result = {KeyReadOutcome::AccessDenied, {}, reader.deniedAccessPath()};
    else if (portFound && handle >= 0)
        result = readUntilConfirmed(reader, handle, clock, stopRequested, showCount);
    if (handle >= 0)
        reader.Close1WirePort(handle);
    // A stop during the listing or opening also replaces an error, but a key already confirmed is
    // kept.
    if (result.outcome != KeyReadOutcome::Confirmed && stopRequested.load())
        result.outcome = KeyReadOutcome::Stopped;
    return result;
}

QString keyReadFailureText(const KeyReadResult& result)
{
    if (result.outcome == KeyReadOutcome::AccessDenied)
        return oneWireAccessDeniedText(result.deniedPath);
    return oneWireReaderErrorText();
}

}  // namespace k5t
