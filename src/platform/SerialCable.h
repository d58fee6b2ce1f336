#pragma once

#include "AnswerCompleteness.h"
#include "AnswerGathering.h"
#include "ArrivingBytes.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QSerialPort>
#include <QString>

#include <cstdint>
#include <optional>

namespace k5t {

// One open USB-serial port, behaving towards the program as an FTDI cable does: received bytes are
// offered once they form a whole answer, or once the line has been quiet for longer than the port's
// driver can hold bytes back, so an answer the device sends in one burst is read in one poll even
// when the chip hands it over in several packets.
class SerialCable final : private ArrivingBytes {
public:
    // `sysfsRoot` is where the kernel's device attributes are read, the latency timer among them.
    explicit SerialCable(QString sysfsRoot = QStringLiteral("/sys"));

    [[nodiscard]] bool open(const QString& portPath);
    [[nodiscard]] bool setBaudRate(std::uint32_t baudRate);
    [[nodiscard]] bool setDataCharacteristics(std::uint8_t wordLength, std::uint8_t stopBits,
                                              std::uint8_t parity);
    [[nodiscard]] bool setFlowControl(std::uint16_t flowControl);
    [[nodiscard]] bool setLatencyTimer(std::uint8_t ms);
    void setTimeouts(std::uint32_t readTimeoutMs, std::uint32_t writeTimeoutMs);
    void setAnswerCompleteness(AnswerCompleteness isComplete);

    // Bytes ready to be read, or nothing when the port has failed.
    [[nodiscard]] std::optional<std::uint32_t> bytesWaiting();
    [[nodiscard]] std::optional<std::uint32_t> read(std::uint8_t* buffer, std::uint32_t wanted);
    [[nodiscard]] std::optional<std::uint32_t> write(const std::uint8_t* bytes, std::uint32_t size);

private:
    [[nodiscard]] std::optional<QByteArray> arrived(std::int64_t waitNs) override;
    [[nodiscard]] std::int64_t nowNs() const override { return m_clock.nsecsElapsed(); }
    void updateQuietTime();
    void waitForInput(std::int64_t ns);
    [[nodiscard]] bool portFailed() const;

    QSerialPort m_port;
    QString m_sysfsRoot;
    QString m_portPath;
    std::optional<int> m_latencyTimerMs;  // none on a port whose driver keeps no such timer
    QElapsedTimer m_clock;
    AnswerGathering m_gathering{*this};
    std::uint32_t m_baudRate = 9600;
    std::uint32_t m_readTimeoutMs = 0;
    std::uint32_t m_writeTimeoutMs = 0;
};

// Why the system does not open the port, in its own words ("No such file or directory",
// "Permission denied"); empty when it opens. Asked after an open failed, to tell the user more than
// that no cable was found.
[[nodiscard]] QString portOpenProblem(const QString& portPath);

}  // namespace k5t
