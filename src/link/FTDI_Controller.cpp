/*
 * Runs the host side of a cable session: it opens the device, starts an exchange, sends keywords
 * and polls for answers. OpenCable has to succeed before Start, which hands over to the virtual
 * Exchange. Polls share answerBuffer and clear the part they use, so an answer must be examined
 * before the next poll. Stop only sets atomics, which the running loop notices at its next test.
 */
#include "FTDI_Controller.h"

#include "ProgrammingKeywords.h"

#include <algorithm>
#include <cstring>

namespace k5t {

namespace {

const QString kVersionUnknown = QStringLiteral("Н/Д");
constexpr int kKnockSleepMs = 200;

std::span<const std::uint8_t> bytesOf(std::string_view text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

FTDI_Controller::FTDI_Controller(D2xx& driver, Clock& clock)
    : deviceList(kDeviceListRoom), versionText(kVersionUnknown), m_driver(driver), m_clock(clock)
{}

FTDI_Controller::~FTDI_Controller()
{
    if (handle != FtHandle::None)
        m_driver.FT_Close(handle);
}

void FTDI_Controller::SetCableSerial(const QString& cableSerial)
{
    serial = cableSerial.toLatin1();
}

OpenResult FTDI_Controller::OpenCable(std::span<const std::uint8_t> image)
{
    if (handle != FtHandle::None) {
        m_driver.FT_Close(handle);  // never leave an earlier handle open behind a new one
        // openFtdiCable leaves the handle untouched when it fails, so the closed value must be
        // dropped here, or the destructor would close it a second time.
        handle = FtHandle::None;
    }
    const OpenResult result =
        openFtdiCable(m_driver, deviceList, serial, LastLineSetting::LatencyTimer, handle);
    if (result == OPEN_OK && !image.empty() && image.size() < kLinkBufferSize) {
        std::copy(image.begin(), image.end(), imageBuffer.begin());
        imageLength = static_cast<std::int32_t>(image.size());
    }
    return result;
}

ExchangeResult FTDI_Controller::Start()
{
    if (handle == FtHandle::None)
        return EXCHANGE_LINK_ERROR;
    running.store(true);
    // Stop sets the request before clearing `running`, so one of the two is always seen here.
    if (m_stopRequested.load()) {
        running.store(false);
        return EXCHANGE_STOPPED;
    }
    return Exchange();
}

void FTDI_Controller::Stop()
{
    // The exchange succeeds only from Open: a stop that comes after the end frame was committed
    // leaves that state in place, and endFrameCommitted() goes on reporting it.
    Delivery open = Delivery::Open;
    (void)m_delivery.compare_exchange_strong(open, Delivery::Stopped);
    m_stopRequested.store(true);
    running.store(false);
}

std::span<const std::uint8_t> FTDI_Controller::image() const
{
    return std::span(imageBuffer).first(static_cast<std::size_t>(imageLength));
}

FtStatus FTDI_Controller::ReadAnswer(FtHandle cable, std::span<std::uint8_t> buffer,
                                     std::uint32_t& count)
{
    // Clearing removes the previous answer. With nothing waiting the buffer stays zero, which
    // answerIs sees as empty text.
    std::fill(buffer.begin(), buffer.end(), std::uint8_t{0});
    std::uint32_t waiting = 0;
    std::uint32_t toSend = 0;
    std::uint32_t events = 0;
    FtStatus status = m_driver.FT_GetStatus(cable, waiting, toSend, events);
    // One byte of the buffer stays zero, so the answer always reads as terminated text.
    if (status == FtOk && waiting > 0 && waiting < buffer.size()) {
        std::uint32_t delivered = 0;
        status = m_driver.FT_Read(cable, buffer.data(), waiting, delivered);
    }
    // This is the number waiting, not the number delivered. With 100 bytes waiting for a 100-byte
    // buffer the read is skipped, so count is 100 while the buffer holds only zeros.
    count = waiting;
    return status;
}

void FTDI_Controller::expect(const ExpectedAnswers& answers)
{
    m_driver.setAnswerCompleteness(handle, answers.completeness());
}

FtStatus FTDI_Controller::poll(std::uint32_t& count)
{
    return ReadAnswer(handle, std::span(answerBuffer).first(kAnswerPollSize), count);
}

bool FTDI_Controller::answerIs(std::string_view keyword) const
{
    const auto* begin = answerBuffer.data();
    // The text ends at the first zero, or after 100 bytes if there is none. The comparison is
    // exact, so READYNEXT does not pass for READY.
    const auto* end = std::find(begin, begin + kAnswerPollSize, std::uint8_t{0});
    return std::string_view(reinterpret_cast<const char*>(begin),
                            static_cast<std::size_t>(end - begin))
           == keyword;
}

bool FTDI_Controller::sendWhole(std::span<const std::uint8_t> bytes)
{
    std::uint32_t written = 0;
    const auto size = static_cast<std::uint32_t>(bytes.size());
    // A short write counts as a failure even when the driver reports FtOk.
    return m_driver.FT_Write(handle, bytes.data(), size, written) == FtOk && written == size;
}

bool FTDI_Controller::sendWhole(std::string_view keyword)
{
    return sendWhole(bytesOf(keyword));
}

FtStatus FTDI_Controller::sendIgnoringCount(std::string_view keyword)
{
    std::uint32_t written = 0;
    return m_driver.FT_Write(handle, keyword.data(), static_cast<std::uint32_t>(keyword.size()),
                             written);
}

// The device may be powered up after the host starts, so the host knocks until it answers.
FTDI_Controller::PhaseResult FTDI_Controller::enterProgrammingMode()
{
    const PhaseResult entered = sendUntilReady(Keyword::Knock, kKnockSleepMs);
    // Only an empty result, meaning READY, sets the flag; an ERROR answer, a stop or a link
    // failure leaves it as it was.
    if (!entered)
        m_deviceAnswered = true;
    return entered;
}

FTDI_Controller::PhaseResult FTDI_Controller::sendUntilReady(std::string_view keyword, int pauseMs)
{
    expect({Keyword::Ready, Keyword::Error});
    // There is no limit on rounds: silence or an unknown answer just sends the keyword again until
    // Stop is called. A stop during the pause is seen only at this test, so a READY polled in that
    // same round still completes the phase.
    while (isRunning()) {
        if (sendIgnoringCount(keyword) != FtOk)
            return EXCHANGE_LINK_ERROR;
        sleepMs(pauseMs);
        std::uint32_t count = 0;
        if (poll(count) != FtOk)
            return EXCHANGE_LINK_ERROR;
        if (answerIs(Keyword::Error))
            return EXCHANGE_DEVICE_ERROR;
        if (answerIs(Keyword::Ready))
            return std::nullopt;
    }
    return EXCHANGE_STOPPED;
}

}  // namespace k5t
