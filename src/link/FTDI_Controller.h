#pragma once

#include "CableOpening.h"
#include "ExpectedAnswers.h"
#include "LinkResults.h"
#include "platform/Clock.h"
#include "platform/D2xx.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace k5t {

inline constexpr std::size_t kLinkBufferSize = 4096;
inline constexpr std::size_t kAnswerPollSize = 100;
inline constexpr std::size_t kLargestOutgoingFrame = 35;  // ':' n, 32 data bytes, checksum
using OutgoingFrame = std::array<std::uint8_t, kLargestOutgoingFrame>;

// The programming link: owns the cable for one programming job, from OpenCable to its destruction,
// and runs the write sequence. Start runs on the job's thread; Stop may come from any thread.
class FTDI_Controller {
public:
    FTDI_Controller(D2xx& driver, Clock& clock);
    virtual ~FTDI_Controller();
    FTDI_Controller(const FTDI_Controller&) = delete;
    FTDI_Controller& operator=(const FTDI_Controller&) = delete;

    void SetCableSerial(const QString& serial);
    // Opens the cable and, when 0 < image size < 4096, stages the image to write.
    [[nodiscard]] OpenResult OpenCable(std::span<const std::uint8_t> image = {});
    [[nodiscard]] ExchangeResult Start();
    void Stop();
    // Whether the end frame of the image is out, or going, so that a stop can no longer keep the
    // image out of the device. Once Stop has returned, this no longer changes from false to true.
    [[nodiscard]] bool endFrameCommitted() const
    {
        return m_delivery.load() == Delivery::EndFrameCommitted;
    }

    [[nodiscard]] bool isOpen() const { return handle != FtHandle::None; }
    [[nodiscard]] std::span<const std::uint8_t> image() const;
    [[nodiscard]] const QString& versionTextRead() const { return versionText; }
    // The device has answered the knock: it is there, its jumper fitted. Read from any thread, so
    // that whoever waits can tell a silent device from a slow sequence.
    [[nodiscard]] bool deviceAnswered() const { return m_deviceAnswered.load(); }

protected:
    using PhaseResult = std::optional<ExchangeResult>;  // empty: the phase is done, go on

    virtual ExchangeResult Exchange();
    [[nodiscard]] FtStatus ReadAnswer(FtHandle cable, std::span<std::uint8_t> buffer,
                                      std::uint32_t& count);

    [[nodiscard]] PhaseResult enterProgrammingMode();
    // Sends the keyword and polls, again and again, until the device answers READY or ERROR.
    [[nodiscard]] PhaseResult sendUntilReady(std::string_view keyword, int pauseMs);
    [[nodiscard]] bool isRunning() const { return running.load(); }
    // Tells the cable which answers the polls that follow may bring.
    void expect(const ExpectedAnswers& answers);
    [[nodiscard]] FtStatus poll(std::uint32_t& count);
    [[nodiscard]] bool answerIs(std::string_view keyword) const;
    [[nodiscard]] bool sendWhole(std::span<const std::uint8_t> bytes);
    [[nodiscard]] bool sendWhole(std::string_view keyword);
    [[nodiscard]] FtStatus sendIgnoringCount(std::string_view keyword);
    void sleepMs(int ms) { m_clock.sleepMs(ms); }

    DeviceList deviceList;
    FtHandle handle = FtHandle::None;
    std::atomic<bool> running{false};
    std::array<std::uint8_t, kLinkBufferSize> workBuffer{};
    std::array<std::uint8_t, kLinkBufferSize> answerBuffer{};
    std::array<std::uint8_t, kLinkBufferSize> imageBuffer{};
    std::int32_t imageLength = 0;
    QString versionText;
    QByteArray serial;

private:
    [[nodiscard]] PhaseResult requestWrite(bool& frameWaiting);
    [[nodiscard]] ExchangeResult transferImage(bool frameWaiting);
    // Claims the write for the end frame; false when a stop came first.
    [[nodiscard]] bool commitToEndFrame();
    std::size_t buildFrameAt(std::size_t position, OutgoingFrame& frame) const;

    D2xx& m_driver;
    Clock& m_clock;
    // Remembers a Stop that came before Start, which must not be undone by Start setting `running`.
    std::atomic<bool> m_stopRequested{false};
    // A stop and the end frame race for the write: whichever comes first decides it, once.
    enum class Delivery {
        Open,
        Stopped,
        EndFrameCommitted
    };
    std::atomic<Delivery> m_delivery{Delivery::Open};
    std::atomic<bool> m_deviceAnswered{false};
};

}  // namespace k5t
