#include "FTDI_Controller.h"
#include "ProgrammingKeywords.h"
#include "data/FrameChecksum.h"

#include <algorithm>

// The write sequence of the programming link: enter programming mode, ask to write, then hand the
// device one frame of the image per "NEXT" until it says "OK".
namespace k5t {

namespace {

constexpr int kWritePollSleepMs = 10;
// "WRITE" goes out on the first pass and again every 51st, in case the device missed it.
constexpr int kWriteRequestRepeatPasses = 50;
// Polls without a frame sent before the device is given up on.
constexpr int kWriteSilenceLimit = 400;

static_assert(kLargestOutgoingFrame == Frame::LargestSent + Frame::Overhead);

}  // namespace

ExchangeResult FTDI_Controller::Exchange()
{
    std::copy_n(imageBuffer.begin(), imageLength, workBuffer.begin());
    if (const PhaseResult entered = enterProgrammingMode())
        return *entered;
    bool frameWaiting = false;
    if (const PhaseResult requested = requestWrite(frameWaiting))
        return *requested;
    return transferImage(frameWaiting);
}

FTDI_Controller::PhaseResult FTDI_Controller::requestWrite(bool& frameWaiting)
{
    expect({Keyword::Ready, Keyword::ReadyNext, Keyword::Error});
    int pass = 0;
    while (isRunning()) {
        if (pass == 0 && !sendWhole(Keyword::Write))
            return EXCHANGE_LINK_ERROR;
        sleepMs(kWritePollSleepMs);
        if (++pass > kWriteRequestRepeatPasses)
            pass = 0;
        std::uint32_t count = 0;
        if (poll(count) != FtOk)
            return EXCHANGE_LINK_ERROR;
        if (answerIs(Keyword::Error))
            return EXCHANGE_DEVICE_ERROR;
        if (answerIs(Keyword::Ready) || answerIs(Keyword::ReadyNext)) {
            frameWaiting = answerIs(Keyword::ReadyNext);
            return std::nullopt;
        }
    }
    return EXCHANGE_STOPPED;
}

// Builds the frame of the image bytes from `position` on, or the end frame when none are left.
// Returns the number of data bytes in it.
std::size_t FTDI_Controller::buildFrameAt(std::size_t position, OutgoingFrame& frame) const
{
    const auto length = static_cast<std::size_t>(imageLength);
    const std::size_t size =
        length > position ? std::min(Frame::LargestSent, length - position) : 0;
    frame[0] = Frame::Start;
    frame[1] = static_cast<std::uint8_t>(size);
    if (size > 0)
        std::copy_n(workBuffer.begin() + static_cast<std::ptrdiff_t>(position), size,
                    frame.begin() + 2);
    frame[size + 2] = FrameChecksum(std::span(frame).first(size + 2));
    return size;
}

bool FTDI_Controller::commitToEndFrame()
{
    Delivery open = Delivery::Open;
    return m_delivery.compare_exchange_strong(open, Delivery::EndFrameCommitted);
}

ExchangeResult FTDI_Controller::transferImage(bool frameWaiting)
{
    OutgoingFrame frame{};
    std::size_t position = 0;
    std::size_t size = buildFrameAt(position, frame);
    int silence = 0;
    expect({Keyword::Next, Keyword::Ok, Keyword::Error});
    // Once the end frame is out the device may already hold the image: its answer, not a stop,
    // decides the outcome, so that a card the device took is still stamped. The silence limit
    // still bounds the wait.
    bool endFrameSent = false;
    while (isRunning() || endFrameSent) {
        if (frameWaiting) {
            if (size == 0 && !commitToEndFrame())
                return EXCHANGE_STOPPED;
            if (!sendWhole(std::span(frame).first(size + Frame::Overhead)))
                return EXCHANGE_LINK_ERROR;
            endFrameSent = size == 0;
            position += Frame::LargestSent;
            frameWaiting = false;
            silence = 0;
        } else {
            std::uint32_t count = 0;
            if (poll(count) != FtOk)
                return EXCHANGE_LINK_ERROR;
            if (answerIs(Keyword::Next)) {
                size = buildFrameAt(position, frame);
                frameWaiting = true;
            } else if (answerIs(Keyword::Ok)) {
                return EXCHANGE_OK;
            } else if (answerIs(Keyword::Error)) {
                return EXCHANGE_DEVICE_ERROR;
            }
        }
        if (!frameWaiting) {
            sleepMs(kWritePollSleepMs);
            if (++silence > kWriteSilenceLimit)
                return EXCHANGE_DEVICE_ERROR;
        }
    }
    return EXCHANGE_STOPPED;
}

}  // namespace k5t
