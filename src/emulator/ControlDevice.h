#pragma once

#include "AnswerQueue.h"
#include "EmulatedDevice.h"
#include "platform/Clock.h"

#include <QByteArray>

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace k5t {

// One command packet the device was sent, or a packet it refused, for the request log.
struct ControlRequest {
    std::int64_t atMs = 0;
    std::uint8_t code = 0;          // the command code; 0 for garbage before a header
    QByteArray parameters;          // the bytes between the code and the checksum
    std::uint8_t errorCode = 0xFF;  // the error it answered with, or 0xFF when it answered normally
};

// A running K5T device as the control link sees it: it reports its outputs, a key waiting in its
// reader and its two loop resistances, switches its outputs on command, sends a key code, and
// answers bad packets with error answers. The loops, the key and silence are set by a test or the
// demo from any thread while the link reads and writes on another, so every member is guarded.
class ControlDevice final : public EmulatedDevice {
public:
    using KeyCode = std::array<std::uint8_t, 8>;

    // Device error codes; the host shows the code modulo 3.
    static constexpr std::uint8_t kBadPacket = 0;
    static constexpr std::uint8_t kUnknownCommand = 1;
    static constexpr std::uint8_t kBadParameter = 2;

    explicit ControlDevice(Clock& clock);

    void setLoopOhms(int loop, std::uint16_t ohms);  // loop 1 or 2
    void setOutputs(std::uint8_t outputs);
    // A key touched to the device's reader: the state answer flags it until the key is read.
    void touchKey(const KeyCode& code);
    // A silent device takes every packet and answers none.
    void setSilent(bool silent);
    void setAnswerDelayMs(int ms);
    // Called with each request as it is logged, on the thread that wrote the packet, with the
    // device locked: the observer must not call the device back.
    void setRequestObserver(std::function<void(const ControlRequest&)> observer);

    [[nodiscard]] std::uint8_t outputs() const;
    [[nodiscard]] bool keyWaiting() const;
    [[nodiscard]] std::vector<ControlRequest> requestLog() const;
    [[nodiscard]] int requestCount(std::uint8_t code) const;
    // True while a packet has begun and not yet been completed.
    [[nodiscard]] bool hasPartialInput() const;

    void receive(std::span<const std::uint8_t> bytes) override;
    [[nodiscard]] std::size_t bytesReady() const override;
    [[nodiscard]] QByteArray takeReady(std::size_t maxBytes) override;
    [[nodiscard]] std::optional<std::int64_t> nextAnswerAtMs() const override;
    [[nodiscard]] bool isGone() const override { return false; }

private:
    void takePackets();
    void dropGarbage();
    void handlePacket(const QByteArray& packet);
    void handleCommand(std::uint8_t code, const QByteArray& parameters);
    void answer(std::uint8_t code, const QByteArray& data);
    void answerError(std::uint8_t errorCode);
    void log(std::uint8_t code, QByteArray parameters, std::uint8_t errorCode);
    [[nodiscard]] QByteArray stateData() const;

    Clock& m_clock;
    mutable std::mutex m_mutex;
    AnswerQueue m_answers;
    QByteArray m_pending;
    std::int64_t m_lastInputMs = 0;
    std::vector<ControlRequest> m_log;
    std::function<void(const ControlRequest&)> m_observer;

    std::uint8_t m_outputs = 0;
    std::array<std::uint16_t, 2> m_loopOhms{4700, 4700};
    KeyCode m_key{};
    bool m_keyWaiting = false;
    bool m_silent = false;
    int m_answerDelayMs = 5;
};

}  // namespace k5t
