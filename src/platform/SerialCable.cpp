#include "SerialCable.h"

#include "LatencyTimer.h"

#include <algorithm>
#include <cstring>
#include <utility>

#ifdef Q_OS_UNIX
#include <poll.h>
#endif

namespace k5t {

namespace {

// An FTDI chip hands its bytes to USB in packets: a packet goes out when its 62 data bytes are
// full, or when the latency timer runs out with some bytes in it. So within one answer the bytes
// come in bursts up to a latency period apart, while on a pseudo-terminal or a built-in port an
// answer comes as fast as the line carries it. The line counts as quiet only after that period
// and a few character times (start, 8 data, stop bits each) without a byte.
constexpr std::int64_t kQuietCharacters = 3;
constexpr std::int64_t kBitsPerCharacter = 10;
constexpr std::int64_t kShortestQuietNs = 500'000;
// The host's USB stack and a busy system add their own delay between two packets; a port without
// packets still passes bytes through the kernel's buffers.
constexpr std::int64_t kPacketDelayMarginNs = 5'000'000;
constexpr std::int64_t kByteDelayMarginNs = 2'000'000;
constexpr int kDefaultWriteTimeoutMs = 1000;

}  // namespace

SerialCable::SerialCable(QString sysfsRoot) : m_sysfsRoot(std::move(sysfsRoot))
{
    m_clock.start();
    updateQuietTime();
}

bool SerialCable::open(const QString& portPath)
{
    m_portPath = portPath;
    m_port.setPortName(portPath);
    if (!m_port.open(QIODevice::ReadWrite))
        return false;
    m_latencyTimerMs = usbSerialLatencyTimer(m_portPath, m_sysfsRoot);
    updateQuietTime();
    return true;
}

bool SerialCable::setBaudRate(std::uint32_t baudRate)
{
    m_baudRate = std::max<std::uint32_t>(baudRate, 1);
    updateQuietTime();
    return m_port.setBaudRate(static_cast<qint32>(baudRate));
}

bool SerialCable::setDataCharacteristics(std::uint8_t wordLength, std::uint8_t stopBits,
                                         std::uint8_t parity)
{
    if (wordLength < 5 || wordLength > 8 || stopBits > 2 || parity > 4)
        return false;
    constexpr QSerialPort::Parity kParities[] = {QSerialPort::NoParity, QSerialPort::OddParity,
                                                 QSerialPort::EvenParity, QSerialPort::MarkParity,
                                                 QSerialPort::SpaceParity};
    const QSerialPort::StopBits stop = stopBits == 0 ? QSerialPort::OneStop : QSerialPort::TwoStop;
    return m_port.setDataBits(static_cast<QSerialPort::DataBits>(wordLength))
           && m_port.setStopBits(stop) && m_port.setParity(kParities[parity]);
}

bool SerialCable::setFlowControl(std::uint16_t flowControl)
{
    return m_port.setFlowControl(flowControl == 0 ? QSerialPort::NoFlowControl
                                                  : QSerialPort::HardwareControl);
}

// Without the permission to set it, the driver keeps its own timer; what it holds is read back
// either way, since that is what the bytes will follow.
bool SerialCable::setLatencyTimer(std::uint8_t ms)
{
    const bool set = setUsbSerialLatencyTimer(m_portPath, ms, m_sysfsRoot);
    m_latencyTimerMs = usbSerialLatencyTimer(m_portPath, m_sysfsRoot);
    updateQuietTime();
    return set;
}

void SerialCable::setTimeouts(std::uint32_t readTimeoutMs, std::uint32_t writeTimeoutMs)
{
    m_readTimeoutMs = readTimeoutMs;
    m_writeTimeoutMs = writeTimeoutMs;
}

bool SerialCable::portFailed() const
{
    // A port that has gone away shows as a resource error, or on a pseudo-terminal whose other
    // side closed as a read or write error; none of them passes.
    const QSerialPort::SerialPortError error = m_port.error();
    return !m_port.isOpen() || error == QSerialPort::ResourceError
           || error == QSerialPort::ReadError || error == QSerialPort::WriteError;
}

void SerialCable::setAnswerCompleteness(AnswerCompleteness isComplete)
{
    m_gathering.setAnswerCompleteness(std::move(isComplete));
}

std::optional<QByteArray> SerialCable::arrived(std::int64_t waitNs)
{
    waitForInput(waitNs);
    m_port.waitForReadyRead(0);
    if (portFailed())
        return std::nullopt;
    return m_port.readAll();
}

// Bytes that are no whole answer are held until the line has been quiet for longer than the
// driver can hold bytes back: a latency period and a few character times.
void SerialCable::updateQuietTime()
{
    const std::int64_t characters = kQuietCharacters * kBitsPerCharacter * 1'000'000'000
                                    / static_cast<std::int64_t>(m_baudRate);
    const std::int64_t heldBack =
        m_latencyTimerMs ? std::int64_t{*m_latencyTimerMs} * 1'000'000 + kPacketDelayMarginNs
                         : kByteDelayMarginNs;
    m_gathering.setQuietNs(std::max(kShortestQuietNs, characters + heldBack));
}

// Waits until input arrives or `ns` pass. The quiet time can be a few milliseconds, so it is
// waited for to the microsecond where the system allows it.
void SerialCable::waitForInput(std::int64_t ns)
{
    if (ns <= 0)
        return;
#ifdef Q_OS_UNIX
    pollfd input{static_cast<int>(m_port.handle()), POLLIN, 0};
    const timespec timeout{static_cast<time_t>(ns / 1'000'000'000),
                           static_cast<long>(ns % 1'000'000'000)};
    ::ppoll(&input, 1, &timeout, nullptr);
#else
    m_port.waitForReadyRead(static_cast<int>((ns + 999'999) / 1'000'000));
#endif
}

std::optional<std::uint32_t> SerialCable::bytesWaiting()
{
    return m_gathering.bytesWaiting();
}

std::optional<std::uint32_t> SerialCable::read(std::uint8_t* buffer, std::uint32_t wanted)
{
    if (!m_gathering.pull(0))
        return std::nullopt;
    if (m_readTimeoutMs > 0) {
        QElapsedTimer waited;
        waited.start();
        while (m_gathering.receivedCount() < wanted && waited.elapsed() < m_readTimeoutMs) {
            const std::int64_t leftNs =
                std::int64_t{m_readTimeoutMs} * 1'000'000 - waited.nsecsElapsed();
            if (!m_gathering.pull(leftNs))
                return std::nullopt;
        }
    }
    return m_gathering.take(buffer, wanted);
}

std::optional<std::uint32_t> SerialCable::write(const std::uint8_t* bytes, std::uint32_t size)
{
    if (portFailed())
        return std::nullopt;
    const qint64 queued = m_port.write(reinterpret_cast<const char*>(bytes), size);
    if (queued < 0)
        return std::nullopt;
    const int timeoutMs =
        m_writeTimeoutMs > 0 ? static_cast<int>(m_writeTimeoutMs) : kDefaultWriteTimeoutMs;
    QElapsedTimer waited;
    waited.start();
    while (m_port.bytesToWrite() > 0 && waited.elapsed() < timeoutMs) {
        if (!m_port.waitForBytesWritten(static_cast<int>(timeoutMs - waited.elapsed())))
            break;
    }
    if (portFailed())
        return std::nullopt;
    const qint64 unsent = m_port.bytesToWrite();
    if (unsent > 0)
        m_port.clear(QSerialPort::Output);  // what did not go out in time is not sent later
    return static_cast<std::uint32_t>(queued - std::min(unsent, queued));
}

QString portOpenProblem(const QString& portPath)
{
    QSerialPort port(portPath);
    if (port.open(QIODevice::ReadWrite))
        return {};
    return port.errorString();
}

}  // namespace k5t
