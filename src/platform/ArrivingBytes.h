#pragma once

#include <QByteArray>

#include <cstdint>
#include <optional>

namespace k5t {

// Where a cable's received bytes come from, with the time they are judged by: a serial port and
// the steady clock, or in tests a chip that delivers packets in virtual time.
class ArrivingBytes {
public:
    virtual ~ArrivingBytes() = default;

    // The bytes that have arrived, waiting at most `waitNs` when none have; nothing when the port
    // has failed.
    [[nodiscard]] virtual std::optional<QByteArray> arrived(std::int64_t waitNs) = 0;
    [[nodiscard]] virtual std::int64_t nowNs() const = 0;
};

}  // namespace k5t
