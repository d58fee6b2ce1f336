#include "FTDI_ReadCtrl.h"

#include "ProgrammingKeywords.h"
#include "ReadFrameJudgement.h"
#include "data/FrameChecksum.h"

#include <algorithm>

// The read sequence: enter programming mode, ask for the firmware version (a few tries, it is not
// essential), ask to read, then take the image frame by frame, answering each good one with "NEXT".
namespace k5t {

namespace {

constexpr int kVersionTries = 4;
constexpr int kVersionSleepMs = 500;
constexpr int kReadRequestSleepMs = 500;
constexpr int kReadPollSleepMs = 10;
// Polls without a good frame before the device is given up on.
constexpr int kReadSilenceLimit = 200;

}  // namespace

FTDI_ReadCtrl::FTDI_ReadCtrl(D2xx& driver, Clock& clock) : FTDI_Controller(driver, clock)
{
    versionText = QStringLiteral("Н/Д");
}

ExchangeResult FTDI_ReadCtrl::Exchange()
{
    versionText = QStringLiteral("Н/Д");
    if (const PhaseResult entered = enterProgrammingMode())
        return *entered;
    if (const PhaseResult queried = queryVersion())
        return *queried;
    if (const PhaseResult requested = sendUntilReady(Keyword::Read, kReadRequestSleepMs))
        return *requested;
    return receiveImage();
}

// Older firmware may not know "DEVICE": a few wrong answers only leave the version unknown.
FTDI_Controller::PhaseResult FTDI_ReadCtrl::queryVersion()
{
    expect({{Keyword::Error}, ExpectedAnswers::Frames::Yes});
    for (int tryNumber = 0; tryNumber < kVersionTries && isRunning(); ++tryNumber) {
        if (sendIgnoringCount(Keyword::Device) != FtOk)
            return EXCHANGE_LINK_ERROR;
        sleepMs(kVersionSleepMs);
        std::uint32_t count = 0;
        if (poll(count) != FtOk)
            return EXCHANGE_LINK_ERROR;
        if (versionAnswerIsValid(count)) {
            versionText =
                QString::asprintf("%d.%d.%d", answerBuffer[2], answerBuffer[3], answerBuffer[4]);
            return std::nullopt;
        }
    }
    return std::nullopt;
}

bool FTDI_ReadCtrl::versionAnswerIsValid(std::uint32_t count) const
{
    return !answerIs(Keyword::Error) && count == Frame::VersionAnswerSize
           && answerBuffer[0] == Frame::Start && answerBuffer[1] == Frame::VersionAnswerKind
           && FrameChecksum(std::span(answerBuffer).first(Frame::VersionAnswerSize - 1))
                  == answerBuffer[Frame::VersionAnswerSize - 1];
}

ExchangeResult FTDI_ReadCtrl::receiveImage()
{
    std::int32_t received = 0;
    int silence = 0;
    bool nextWaiting = true;
    FrameVerdict verdict = FrameVerdict::Ignored;
    expect({{}, ExpectedAnswers::Frames::Yes});
    while (isRunning() && verdict != FrameVerdict::End && verdict != FrameVerdict::Fault) {
        if (nextWaiting) {
            if (!sendWhole(Keyword::Next))
                return EXCHANGE_LINK_ERROR;
            nextWaiting = false;
            silence = 0;
        } else {
            std::uint32_t count = 0;
            if (poll(count) != FtOk)
                return EXCHANGE_LINK_ERROR;
            verdict = judgeReadFrame(std::span(answerBuffer).first(kAnswerPollSize), count,
                                     imageBuffer, received);
            nextWaiting = verdict == FrameVerdict::Good;
        }
        // Once the end or a fault is seen the loop is over; counting silence then could only
        // turn a finished read into a failed one.
        if (!nextWaiting && verdict != FrameVerdict::End && verdict != FrameVerdict::Fault) {
            sleepMs(kReadPollSleepMs);
            if (++silence > kReadSilenceLimit)
                verdict = FrameVerdict::Fault;
        }
    }
    if (!isRunning())
        return EXCHANGE_STOPPED;
    if (verdict == FrameVerdict::Fault) {
        (void)sendIgnoringCount(Keyword::Error);
        return EXCHANGE_DEVICE_ERROR;
    }
    (void)sendIgnoringCount(Keyword::Ok);
    imageLength = received;
    return EXCHANGE_OK;
}

}  // namespace k5t
