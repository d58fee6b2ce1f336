/*
 * Answers the host's programming protocol as a small state machine driven by incoming bytes.
 * receive feeds them to the parser, logs each message and passes it to handle, which picks a
 * handler by the current mode. Handlers queue bursts with a due time, and the link collects them
 * through bytesReady and takeReady. A knock must come first; a write or read request then opens a
 * transfer that moves one frame per exchange. The chosen fault bends single steps of this path.
 */
#include "ProgrammingDevice.h"

#include "data/FrameChecksum.h"

namespace k5t {

namespace {

constexpr qsizetype kLargestImage = 4096;
constexpr qsizetype kLargestHostFrame = 32;
constexpr qsizetype kReadFrameSize = 32;
// Faults "during" a transfer strike at this frame (counting from 0).
constexpr int kFaultyFrameIndex = 2;
// After a plain "READY" the device asks for the first frame a little later, in a poll of its own.
constexpr int kFirstNextDelayMs = 20;
// The second half of a split frame arrives after the host's next poll.
constexpr int kSplitFrameDelayMs = 15;
// Input that stays incomplete this long is a broken message; the device forgets it.
constexpr std::int64_t kStaleInputMs = 100;

std::uint8_t checksumOf(const QByteArray& bytes)
{
    return FrameChecksum(std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                   static_cast<std::size_t>(bytes.size())));
}

// The layout is ':', one length byte, the data, then a checksum over everything before it. 32 data
// bytes make a 35-byte frame; empty data makes the 3-byte frame that ends a transfer.
QByteArray frameOf(const QByteArray& data)
{
    QByteArray frame;
    frame.append(':');
    frame.append(static_cast<char>(data.size()));
    frame.append(data);
    frame.append(static_cast<char>(checksumOf(frame)));
    return frame;
}

// Running the checksum over a frame including its own checksum byte gives 0 when the frame is
// intact, so the last byte needs no separate comparison.
bool frameChecksumMatches(const QByteArray& frame)
{
    return checksumOf(frame) == 0;
}

}  // namespace

ProgrammingDevice::ProgrammingDevice(Clock& clock) : m_clock(clock) {}

void ProgrammingDevice::setRequestObserver(std::function<void(const ProgrammingRequest&)> observer)
{
    m_observer = std::move(observer);
}

int ProgrammingDevice::requestCount(HostMessageKind kind) const
{
    int count = 0;
    for (const ProgrammingRequest& request : m_log)
        count += request.kind == kind ? 1 : 0;
    return count;
}

void ProgrammingDevice::receive(std::span<const std::uint8_t> bytes)
{
    if (m_gone)
        return;
    const std::int64_t now = m_clock.tickMs();
    // The age is the gap since the last bytes came, not the age of the whole message, and it is
    // checked only when new bytes arrive. A gap of exactly 100 ms still continues the old message.
    if (m_parser.hasPartialInput() && now - m_lastInputMs > kStaleInputMs)
        m_parser.reset();
    m_lastInputMs = now;
    for (const HostMessage& message : m_parser.feed(bytes)) {
        log(message);
        handle(message);
        // One burst can hold several messages; those after the one that made the port vanish are
        // neither logged nor answered.
        if (m_gone)
            return;
    }
}

std::size_t ProgrammingDevice::bytesReady() const
{
    return m_answers.readyCount(m_clock.tickMs());
}

QByteArray ProgrammingDevice::takeReady(std::size_t maxBytes)
{
    return m_answers.take(maxBytes, m_clock.tickMs());
}

std::optional<std::int64_t> ProgrammingDevice::nextAnswerAtMs() const
{
    return m_answers.nextReadyAfter(m_clock.tickMs());
}

void ProgrammingDevice::log(const HostMessage& message)
{
    ProgrammingRequest request{m_clock.tickMs(), message.kind, -1};
    // Byte 1 is the frame's length byte. The cast keeps lengths above 127 from turning negative
    // where char is signed; other kinds of message keep -1.
    if (message.kind == HostMessageKind::Frame)
        request.frameDataLength = static_cast<std::uint8_t>(message.bytes.at(1));
    m_log.push_back(request);
    if (m_observer)
        m_observer(request);
}

void ProgrammingDevice::handle(const HostMessage& message)
{
    // A knock is taken in every mode, so the host can abandon a stuck transfer by knocking again.
    // Messages that don't fit the current mode get no answer.
    if (message.kind == HostMessageKind::Knock) {
        handleKnock();
        return;
    }
    switch (m_mode) {
    case Mode::Off: return;  // not in programming mode until knocked
    case Mode::Ready:
        if (message.kind == HostMessageKind::Write)
            handleWriteRequest();
        else if (message.kind == HostMessageKind::Device)
            handleVersionQuery();
        else if (message.kind == HostMessageKind::Read)
            handleReadRequest();
        return;
    case Mode::Writing:
        if (message.kind == HostMessageKind::Frame)
            handleWriteFrame(message.bytes);
        return;
    case Mode::Reading:
        if (message.kind == HostMessageKind::Next)
            handleReadNext();
        else if (message.kind == HostMessageKind::Ok || message.kind == HostMessageKind::Error)
            m_mode = Mode::Ready;
        return;
    }
}

void ProgrammingDevice::handleKnock()
{
    if (faultIs(ProgrammingFault::SilentOnKnock))
        return;
    if (faultIs(ProgrammingFault::ErrorOnKnock)) {
        send("ERROR");
        return;
    }
    // The two knock faults return before this line, so they leave the mode as it was: a device
    // that was off stays off.
    m_mode = Mode::Ready;
    send(faultIs(ProgrammingFault::ReadyWithLineEnd) ? QByteArray("READY\r\n")
                                                     : QByteArray("READY"));
}

void ProgrammingDevice::handleWriteRequest()
{
    if (faultIs(ProgrammingFault::SilentOnWrite))
        return;
    if (faultIs(ProgrammingFault::ErrorOnWrite)) {
        send("ERROR");
        return;
    }
    // Both counters of the last transfer must go here, as an aborted write leaves its partial
    // image and frame count behind.
    m_mode = Mode::Writing;
    m_receiving.clear();
    m_framesInTransfer = 0;
    if (m_writeAnswer == WriteAnswer::ReadyNext) {
        send("READYNEXT");
    } else {
        send("READY");
        send("NEXT", kFirstNextDelayMs);
    }
}

void ProgrammingDevice::handleWriteFrame(const QByteArray& frame)
{
    const qsizetype length = static_cast<std::uint8_t>(frame.at(1));
    // The count includes the end frame. A 64-byte image sent in 32-byte frames has its end frame
    // at index 2, so the fault strikes there; a 32-byte image ends before the fault is reached.
    const bool faultyFrame = m_framesInTransfer++ == kFaultyFrameIndex;
    if (faultyFrame && faultIs(ProgrammingFault::PortVanishesDuringWrite)) {
        m_gone = true;
        return;
    }
    // The frame is dropped but the mode stays Writing. If the host repeats it, it counts as index
    // 3 and is accepted.
    if (faultyFrame && faultIs(ProgrammingFault::SilentDuringWrite))
        return;
    // The size test comes before the bytes are added: after 128 frames of 32 bytes the image holds
    // 4096, so one more data byte is refused, while the empty end frame still passes. A refusal
    // ends the transfer, and the host has to ask for a new write.
    if ((faultyFrame && faultIs(ProgrammingFault::ErrorDuringWrite)) || !frameChecksumMatches(frame)
        || length > kLargestHostFrame || m_receiving.size() + length > kLargestImage) {
        m_mode = Mode::Ready;
        send("ERROR");
        return;
    }
    if (length == 0) {
        acceptWrittenImage();
        return;
    }
    // Skips ':' and the length byte, and leaves out the checksum behind the data.
    m_receiving += frame.mid(2, length);
    send("NEXT");
}

void ProgrammingDevice::acceptWrittenImage()
{
    m_writtenImage = m_receiving;
    m_storedImage = m_receiving;
    // The count rises after both images are set, so a thread that sees the new count is not ahead
    // of the image it stands for.
    ++m_completedWrites;
    m_mode = Mode::Ready;
    send("OK");
}

void ProgrammingDevice::handleVersionQuery()
{
    if (faultIs(ProgrammingFault::SilentOnVersion))
        return;
    if (faultIs(ProgrammingFault::ErrorOnVersion)) {
        send("ERROR");
        return;
    }
    QByteArray answer;
    answer.append(':');
    // The wrong kind goes in before the checksum is computed, so that fault yields an answer whose
    // checksum still fits. A normal answer is 6 bytes: ':', 3, the three version numbers and the
    // checksum.
    answer.append(faultIs(ProgrammingFault::BadVersionKind) ? '\x04' : '\x03');
    for (const std::uint8_t number : m_version)
        answer.append(static_cast<char>(number));
    const std::uint8_t checksum = checksumOf(answer);
    answer.append(
        static_cast<char>(faultIs(ProgrammingFault::BadVersionChecksum) ? checksum + 1 : checksum));
    send(answer);
}

void ProgrammingDevice::handleReadRequest()
{
    if (faultIs(ProgrammingFault::SilentOnRead))
        return;
    if (faultIs(ProgrammingFault::ErrorOnRead)) {
        send("ERROR");
        return;
    }
    m_mode = Mode::Reading;
    m_readPosition = 0;
    m_framesInTransfer = 0;
    send("READY");
}

void ProgrammingDevice::handleReadNext()
{
    // Counts requests for a frame, not frames sent, so a fault that withholds a frame strikes once
    // per read.
    const bool faultyFrame = m_framesInTransfer++ == kFaultyFrameIndex;
    if (faultyFrame && faultIs(ProgrammingFault::PortVanishesDuringRead)) {
        m_gone = true;
        return;
    }
    // m_readPosition has not moved, so after silence or "ERROR" the host's next "NEXT" gets the
    // data that was held back. The mode stays Reading until the host sends "OK" or "ERROR".
    if (faultyFrame && faultIs(ProgrammingFault::SilentDuringRead))
        return;
    if (faultyFrame && faultIs(ProgrammingFault::ErrorDuringRead)) {
        send("ERROR");
        return;
    }
    sendNextReadFrame();
}

void ProgrammingDevice::sendNextReadFrame()
{
    // handleReadNext has already counted this frame, hence the 1 taken off.
    const bool faultyFrame = m_framesInTransfer - 1 == kFaultyFrameIndex;
    // An empty image cannot be endless: the wrap-around below would divide by zero.
    const bool endless = faultIs(ProgrammingFault::EndlessImage) && !m_storedImage.isEmpty();
    if (m_readPosition >= m_storedImage.size() && !endless) {
        QByteArray end = frameOf({});
        // Once per read the end frame comes with a stray byte in the same burst.
        if (faultIs(ProgrammingFault::EndFrameWithTrailingByte) && !m_trailingByteSent) {
            end.append('\0');
            m_trailingByteSent = true;
        }
        send(end);
        return;
    }
    QByteArray data;
    const qsizetype size =
        faultyFrame && faultIs(ProgrammingFault::OversizeFrame) ? 36 : kReadFrameSize;
    // A 100-byte image goes out as 32, 32, 32 and 4 bytes, then the end frame. With the oversize
    // fault the third frame takes 36, which uses up the image. An endless image starts over at its
    // first byte.
    while (data.size() < size && (endless || m_readPosition < m_storedImage.size()))
        data.append(m_storedImage.at(m_readPosition++ % m_storedImage.size()));
    QByteArray frame = frameOf(data);
    if (faultyFrame && faultIs(ProgrammingFault::BadFrameChecksum))
        frame.back() = static_cast<char>(frame.back() + 1);
    if (faultyFrame && faultIs(ProgrammingFault::SplitFrame)) {
        // A 35-byte frame splits into 17 bytes now and 18 later.
        const qsizetype half = frame.size() / 2;
        send(frame.first(half));
        send(frame.mid(half), kSplitFrameDelayMs);
        return;
    }
    send(frame);
}

void ProgrammingDevice::send(QByteArray burst, int delayMs)
{
    m_answers.push(std::move(burst), m_clock.tickMs() + delayMs);
}

}  // namespace k5t
