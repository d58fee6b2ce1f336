#pragma once

#include "AnswerQueue.h"
#include "EmulatedDevice.h"
#include "HostMessage.h"
#include "HostMessageParser.h"
#include "ProgrammingFault.h"
#include "platform/Clock.h"

#include <QByteArray>

#include <array>
#include <atomic>
#include <functional>
#include <vector>

namespace k5t {

// A K5T device with its programming jumper fitted, as the host's programming protocol sees it: it
// answers knocks, takes an image frame by frame, tells its firmware version and sends its stored
// image back. It keeps a log of what it was asked, so a test can count knocks and frames.
class ProgrammingDevice final : public EmulatedDevice {
public:
    enum class WriteAnswer {
        Ready,
        ReadyNext
    };

    explicit ProgrammingDevice(Clock& clock);

    void setFault(ProgrammingFault fault) { m_fault = fault; }
    void setWriteAnswer(WriteAnswer answer) { m_writeAnswer = answer; }
    void setFirmwareVersion(std::array<std::uint8_t, 3> version) { m_version = version; }
    void setStoredImage(QByteArray image) { m_storedImage = std::move(image); }
    // Called with each request as it is logged, before the device answers it.
    void setRequestObserver(std::function<void(const ProgrammingRequest&)> observer);

    [[nodiscard]] const QByteArray& storedImage() const { return m_storedImage; }
    // The image of the last write the device accepted with "OK"; empty until then.
    [[nodiscard]] const QByteArray& writtenImage() const { return m_writtenImage; }
    [[nodiscard]] int completedWrites() const { return m_completedWrites.load(); }
    [[nodiscard]] const std::vector<ProgrammingRequest>& requestLog() const { return m_log; }
    [[nodiscard]] int requestCount(HostMessageKind kind) const;

    void receive(std::span<const std::uint8_t> bytes) override;
    [[nodiscard]] std::size_t bytesReady() const override;
    [[nodiscard]] QByteArray takeReady(std::size_t maxBytes) override;
    [[nodiscard]] std::optional<std::int64_t> nextAnswerAtMs() const override;
    [[nodiscard]] bool isGone() const override { return m_gone; }

private:
    enum class Mode {
        Off,
        Ready,
        Writing,
        Reading
    };

    void handle(const HostMessage& message);
    void handleKnock();
    void handleWriteRequest();
    void handleWriteFrame(const QByteArray& frame);
    void handleVersionQuery();
    void handleReadRequest();
    void handleReadNext();
    void acceptWrittenImage();
    void sendNextReadFrame();
    void send(QByteArray burst, int delayMs = 0);
    void log(const HostMessage& message);
    [[nodiscard]] bool faultIs(ProgrammingFault fault) const { return m_fault == fault; }

    Clock& m_clock;
    HostMessageParser m_parser;
    AnswerQueue m_answers;
    std::function<void(const ProgrammingRequest&)> m_observer;
    std::vector<ProgrammingRequest> m_log;

    ProgrammingFault m_fault = ProgrammingFault::None;
    WriteAnswer m_writeAnswer = WriteAnswer::ReadyNext;
    std::array<std::uint8_t, 3> m_version{20, 14, 0};  // the newest generation, as a new device
    QByteArray m_storedImage;
    QByteArray m_writtenImage;
    QByteArray m_receiving;
    Mode m_mode = Mode::Off;
    int m_framesInTransfer = 0;
    qsizetype m_readPosition = 0;
    // Read by tests and the emulator's saver on other threads while the link writes.
    std::atomic<int> m_completedWrites = 0;
    bool m_trailingByteSent = false;
    std::int64_t m_lastInputMs = 0;
    bool m_gone = false;
};

}  // namespace k5t
