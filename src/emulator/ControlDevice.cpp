/*
 * Plays the device end of a packet protocol in the clock's time. Bytes from the host collect in
 * m_pending, are cut into packets, checked, logged and then carried out, and answers wait in
 * m_answers until the tick at which they have fully arrived. The public methods defined here take
 * m_mutex and the private ones rely on it being held. A private method must not call one of those
 * public ones, because the mutex is not recursive.
 */
#include "ControlDevice.h"

#include "data/FrameChecksum.h"

#include <algorithm>

namespace k5t {

namespace {

constexpr std::uint8_t kCommandHeader = 0x52;
constexpr std::uint8_t kAnswerHeader = 0xAD;
constexpr std::uint8_t kGetState = 1;
constexpr std::uint8_t kGetKey = 2;
constexpr std::uint8_t kSetOutputs = 3;
constexpr std::uint8_t kErrorAnswer = 0xFF;
constexpr std::uint8_t kKeyWaitingFlag = 0x80;
constexpr std::uint8_t kUnusedOutputBits = 0x60;
// A packet left unfinished this long is forgotten, as the device's own inter-byte timeout does.
constexpr std::int64_t kPartialPacketLifeMs = 100;
// 10 bits a byte at 19200 baud, in microseconds.
constexpr std::int64_t kByteTimeUs = 521;

std::span<const std::uint8_t> bytesOf(const QByteArray& bytes)
{
    return {reinterpret_cast<const std::uint8_t*>(bytes.constData()),
            static_cast<std::size_t>(bytes.size())};
}

// Header, code and checksum make 3 bytes, and the set command carries one parameter byte more. An
// unknown code is taken as 3 bytes long, so that it can still be cut off and refused.
int packetLength(std::uint8_t code)
{
    return code == kSetOutputs ? 4 : 3;
}

}  // namespace

ControlDevice::ControlDevice(Clock& clock) : m_clock(clock) {}

void ControlDevice::setLoopOhms(int loop, std::uint16_t ohms)
{
    const std::lock_guard guard(m_mutex);
    // Any loop number but 2 sets the first loop.
    m_loopOhms[loop == 2 ? 1 : 0] = ohms;
}

void ControlDevice::setOutputs(std::uint8_t outputs)
{
    const std::lock_guard guard(m_mutex);
    m_outputs = outputs;
}

void ControlDevice::touchKey(const KeyCode& code)
{
    const std::lock_guard guard(m_mutex);
    m_key = code;
    m_keyWaiting = true;
}

void ControlDevice::setSilent(bool silent)
{
    const std::lock_guard guard(m_mutex);
    m_silent = silent;
}

void ControlDevice::setAnswerDelayMs(int ms)
{
    const std::lock_guard guard(m_mutex);
    m_answerDelayMs = std::max(0, ms);
}

void ControlDevice::setRequestObserver(std::function<void(const ControlRequest&)> observer)
{
    const std::lock_guard guard(m_mutex);
    m_observer = std::move(observer);
}

std::uint8_t ControlDevice::outputs() const
{
    const std::lock_guard guard(m_mutex);
    return m_outputs;
}

bool ControlDevice::keyWaiting() const
{
    const std::lock_guard guard(m_mutex);
    return m_keyWaiting;
}

std::vector<ControlRequest> ControlDevice::requestLog() const
{
    const std::lock_guard guard(m_mutex);
    return m_log;
}

int ControlDevice::requestCount(std::uint8_t code) const
{
    const std::lock_guard guard(m_mutex);
    return static_cast<int>(std::count_if(m_log.begin(), m_log.end(), [&](const ControlRequest& r) {
        // The log holds 0xFF for an accepted request, so refused packets with this code are not
        // counted, while those a silent device accepted are.
        return r.code == code && r.errorCode == kErrorAnswer;
    }));
}

bool ControlDevice::hasPartialInput() const
{
    const std::lock_guard guard(m_mutex);
    return !m_pending.isEmpty();
}

void ControlDevice::receive(std::span<const std::uint8_t> bytes)
{
    const std::lock_guard guard(m_mutex);
    const std::int64_t now = m_clock.tickMs();
    // The gap runs from the last bytes received, not from the packet's start: after 100 ms the
    // packet can still go on, after 101 it is dropped. This is checked only when new bytes come,
    // so hasPartialInput stays true until then.
    if (!m_pending.isEmpty() && now - m_lastInputMs > kPartialPacketLifeMs) {
        m_pending.clear();
        answerError(kBadPacket);
    }
    m_lastInputMs = now;
    m_pending.append(reinterpret_cast<const char*>(bytes.data()),
                     static_cast<qsizetype>(bytes.size()));
    takePackets();
}

void ControlDevice::takePackets()
{
    while (!m_pending.isEmpty()) {
        if (static_cast<std::uint8_t>(m_pending.front()) != kCommandHeader) {
            dropGarbage();
            continue;
        }
        if (m_pending.size() < 2)
            return;
        const int length = packetLength(static_cast<std::uint8_t>(m_pending[1]));
        if (m_pending.size() < length)
            return;
        const QByteArray packet = m_pending.first(length);
        m_pending.remove(0, length);
        handlePacket(packet);
    }
}

// Bytes before a header cannot be a command: the device says so once and waits for a header.
void ControlDevice::dropGarbage()
{
    // The front byte is known not to be a header, so at least one byte goes and the loop in
    // takePackets moves on. From 00 11 52 01 the first two bytes are dropped and 52 01 stays.
    const qsizetype header = m_pending.indexOf(static_cast<char>(kCommandHeader));
    const QByteArray garbage = header < 0 ? m_pending : m_pending.first(header);
    m_pending.remove(0, garbage.size());
    log(0, garbage, kBadPacket);
    answerError(kBadPacket);
}

void ControlDevice::handlePacket(const QByteArray& packet)
{
    const auto code = static_cast<std::uint8_t>(packet[1]);
    const QByteArray parameters = packet.mid(2, packet.size() - 3);
    const auto bytes = bytesOf(packet);
    // The checksum is tested before the code, so a packet damaged in its code byte counts as a bad
    // packet, not as an unknown command.
    if (FrameChecksum(bytes.first(bytes.size() - 1)) != bytes.back()) {
        log(code, parameters, kBadPacket);
        answerError(kBadPacket);
        return;
    }
    if (code != kGetState && code != kGetKey && code != kSetOutputs) {
        log(code, parameters, kUnknownCommand);
        answerError(kUnknownCommand);
        return;
    }
    // Bits 5 and 6 must be clear: 0x9F passes, 0x20 is refused and leaves the outputs as they
    // were. Reading parameters[0] relies on packetLength giving this command 4 bytes.
    if (code == kSetOutputs && (static_cast<std::uint8_t>(parameters[0]) & kUnusedOutputBits)) {
        log(code, parameters, kBadParameter);
        answerError(kBadParameter);
        return;
    }
    log(code, parameters, kErrorAnswer);
    handleCommand(code, parameters);
}

void ControlDevice::handleCommand(std::uint8_t code, const QByteArray& parameters)
{
    switch (code) {
    case kGetState: answer(kGetState, stateData()); break;
    case kGetKey:
        // Only the flag is cleared; the code stays in m_key, so a second read gives the same
        // bytes.
        m_keyWaiting = false;
        answer(kGetKey, QByteArray(reinterpret_cast<const char*>(m_key.data()),
                                   static_cast<qsizetype>(m_key.size())));
        break;
    default:
        m_outputs = static_cast<std::uint8_t>(parameters[0]);
        answer(kSetOutputs, {});
        break;
    }
}

QByteArray ControlDevice::stateData() const
{
    QByteArray data;
    data.append(static_cast<char>(m_outputs));
    data.append(static_cast<char>(m_keyWaiting ? kKeyWaitingFlag : 0));
    for (const std::uint16_t ohms : m_loopOhms) {
        // Low byte first: 4700 is 0x125C and goes out as 5C 12.
        data.append(static_cast<char>(ohms & 0xFF));
        data.append(static_cast<char>(ohms >> 8));
    }
    return data;
}

void ControlDevice::answer(std::uint8_t code, const QByteArray& data)
{
    // By now the command has been logged and carried out, so silence holds back the answer but not
    // its effect.
    if (m_silent)
        return;
    QByteArray packet;
    packet.append(static_cast<char>(kAnswerHeader));
    packet.append(static_cast<char>(code));
    packet.append(data);
    packet.append(static_cast<char>(FrameChecksum(bytesOf(packet))));
    // The answer is whole at the host once its last byte has crossed the wire.
    const std::int64_t wireMs = (packet.size() * kByteTimeUs + 999) / 1000;
    // The wire time is rounded up to whole milliseconds: a state answer of 9 bytes takes 4689 us,
    // so 5 ms, and with the default delay of 5 ms it is ready 10 ms from now.
    m_answers.push(packet, m_clock.tickMs() + m_answerDelayMs + wireMs);
}

void ControlDevice::answerError(std::uint8_t errorCode)
{
    answer(kErrorAnswer, QByteArray(1, static_cast<char>(errorCode)));
}

void ControlDevice::log(std::uint8_t code, QByteArray parameters, std::uint8_t errorCode)
{
    m_log.push_back({m_clock.tickMs(), code, std::move(parameters), errorCode});
    // The observer gets a reference into m_log that a later push_back may invalidate, so it must
    // copy what it wants to keep.
    if (m_observer)
        m_observer(m_log.back());
}

std::size_t ControlDevice::bytesReady() const
{
    const std::lock_guard guard(m_mutex);
    return m_answers.readyCount(m_clock.tickMs());
}

QByteArray ControlDevice::takeReady(std::size_t maxBytes)
{
    const std::lock_guard guard(m_mutex);
    return m_answers.take(maxBytes, m_clock.tickMs());
}

std::optional<std::int64_t> ControlDevice::nextAnswerAtMs() const
{
    const std::lock_guard guard(m_mutex);
    return m_answers.nextReadyAfter(m_clock.tickMs());
}

}  // namespace k5t
