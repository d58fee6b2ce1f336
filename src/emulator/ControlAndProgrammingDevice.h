#pragma once

#include "ControlDevice.h"
#include "EmulatedDevice.h"

#include <QByteArray>

namespace k5t {

// The device as it sits on its one cable: it speaks the programming protocol (ASCII keywords and
// ':' frames) and the control protocol (binary packets of 0x52 and a small command code) at once.
// Each write goes to the protocol it belongs to; answers of both go out, control answers first.
class ControlAndProgrammingDevice final : public EmulatedDevice {
public:
    // Neither device is owned; both must outlive this one.
    ControlAndProgrammingDevice(ControlDevice& control, EmulatedDevice& programming);

    void receive(std::span<const std::uint8_t> bytes) override;
    [[nodiscard]] std::size_t bytesReady() const override;
    [[nodiscard]] QByteArray takeReady(std::size_t maxBytes) override;
    [[nodiscard]] std::optional<std::int64_t> nextAnswerAtMs() const override;
    [[nodiscard]] bool isGone() const override;

private:
    ControlDevice& m_control;
    EmulatedDevice& m_programming;
    QByteArray m_undecided;  // a lone 'R': a command header, or the start of "READ"
};

}  // namespace k5t
