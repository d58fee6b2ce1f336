#pragma once

#include "data/KeyCode.h"

#include <QString>

#include <cstdint>

namespace k5t {

// Results of Read1WireBlocking. The program relies on two of them only: a key was read, or no key
// this time. Every other value is a reader failure; ours say which.
inline constexpr std::int32_t kOneWireKeyRead = 0;
inline constexpr std::int32_t kOneWireReaderFailure = 1;  // the reader vanished or cannot be read
inline constexpr std::int32_t kOneWireBadHandle = 2;      // no port open under that handle
inline constexpr std::int32_t kOneWireNoKey = 3;
inline constexpr std::int32_t kOneWireStopped = 4;  // StopAll1WireOperations ended the read

// Open1WirePort's handle when the reader is there but this user may not use it; any other negative
// handle is a reader that is not there or would not open.
inline constexpr std::int32_t kOneWireAccessDenied = -2;

// The PC's 1-Wire (touch-memory) reader, with the five calls of the reader library the program was
// written against. A port handle is 0 or more; a negative handle means the open failed.
//
// StopAll1WireOperations is called from another thread than the reads: it makes a pending
// Read1WireBlocking return at once, and every later read return kOneWireStopped until a port is
// opened again, so a read that starts just after the stop cannot block either.
class OneWire {
public:
    virtual ~OneWire() = default;

    [[nodiscard]] virtual std::int32_t Enum1WirePorts() = 0;  // ports found; below 1: no reader
    [[nodiscard]] virtual std::int32_t Open1WirePort(std::int32_t portIndex) = 0;
    // Blocks until there is something to report. On kOneWireKeyRead `identifier` holds the key's
    // eight bytes: family code, serial number least significant byte first, check byte.
    [[nodiscard]] virtual std::int32_t Read1WireBlocking(std::int32_t handle,
                                                         OneWireId& identifier) = 0;
    virtual std::int32_t Close1WirePort(std::int32_t handle) = 0;
    virtual std::int32_t StopAll1WireOperations() = 0;

    // After an open that gave kOneWireAccessDenied: the device node or directory that was refused,
    // so that the user can be told what to grant.
    [[nodiscard]] virtual QString deniedAccessPath() const { return {}; }
};

}  // namespace k5t
