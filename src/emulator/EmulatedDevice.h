#pragma once

#include <QByteArray>

#include <cstdint>
#include <optional>
#include <span>

namespace k5t {

// A device at the far end of an emulated cable: it takes what the host writes and has answers
// ready at given moments of the clock it was built with. One class per protocol implements it, so
// the cable backend and the pseudo-terminal server serve any of them.
class EmulatedDevice {
public:
    virtual ~EmulatedDevice() = default;

    virtual void receive(std::span<const std::uint8_t> bytes) = 0;
    // Bytes the device has sent by now and the host has not yet read.
    [[nodiscard]] virtual std::size_t bytesReady() const = 0;
    [[nodiscard]] virtual QByteArray takeReady(std::size_t maxBytes) = 0;
    // The clock tick at which the next answer not yet sent goes out, if one is scheduled.
    [[nodiscard]] virtual std::optional<std::int64_t> nextAnswerAtMs() const = 0;
    // A device whose port has disappeared: every transfer on it fails from then on.
    [[nodiscard]] virtual bool isGone() const = 0;
};

}  // namespace k5t
