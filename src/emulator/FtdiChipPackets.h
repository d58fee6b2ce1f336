#pragma once

#include "AnswerQueue.h"
#include "EmulatedDevice.h"
#include "platform/Clock.h"

#include <optional>

namespace k5t {

// The FTDI chip between a device and the host: what the device sends is handed to the host in
// packets at the ticks of the chip's latency timer, so an answer arrives up to a period late. A
// tick that falls while an answer is on the line cuts it in two, its second part one period after
// the first; here every `splitEvery`-th answer is cut so (none when 0). The device's answers are
// shorter than a USB packet, so no packet goes out early for being full.
class FtdiChipPackets final : public EmulatedDevice {
public:
    // The device and the clock are not owned and must outlive the chip.
    FtdiChipPackets(EmulatedDevice& device, Clock& clock, int latencyMs, int splitEvery);

    void receive(std::span<const std::uint8_t> bytes) override;
    [[nodiscard]] std::size_t bytesReady() const override;
    [[nodiscard]] QByteArray takeReady(std::size_t maxBytes) override;
    [[nodiscard]] std::optional<std::int64_t> nextAnswerAtMs() const override;
    [[nodiscard]] bool isGone() const override { return m_device.isGone(); }

    [[nodiscard]] int answersSent() const { return m_answers; }
    [[nodiscard]] int answersSplit() const { return m_splitAnswers; }

private:
    // What the device has sent is moved into the chip's packets whenever anyone looks, so the
    // packets follow the moments the device's answers went out.
    void collect() const;
    [[nodiscard]] std::int64_t tickAfter(std::int64_t ms) const;
    void queuePacket(QByteArray bytes, std::int64_t atMs) const;

    EmulatedDevice& m_device;
    Clock& m_clock;
    const int m_latencyMs;
    const int m_splitEvery;
    mutable AnswerQueue m_packets;
    mutable std::optional<std::int64_t> m_deviceAnswerDueMs;
    mutable std::int64_t m_lastPacketMs = 0;
    mutable int m_answers = 0;
    mutable int m_splitAnswers = 0;
};

}  // namespace k5t
