#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QSerialPort>
#include <QString>

#include <cstdint>
#include <optional>

namespace k5t {

// One open USB-serial port, behaving towards the program as an FTDI cable does: received bytes are
// offered only once the line has been quiet for longer than the port's driver can hold bytes back,
// so an answer the device sends in one burst is read in one poll even when the chip hands it over
// in several packets.
class SerialCable {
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

    // Bytes ready to be read, or nothing when the port has failed.
    [[nodiscard]] std::optional<std::uint32_t> bytesWaiting();
    [[nodiscard]] std::optional<std::uint32_t> read(std::uint8_t* buffer, std::uint32_t wanted);
    [[nodiscard]] std::optional<std::uint32_t> write(const std::uint8_t* bytes, std::uint32_t size);

private:
    [[nodiscard]] bool pullArrivedBytes(int waitMs);
    [[nodiscard]] bool lineIsQuiet() const;
    [[nodiscard]] std::int64_t quietNs() const;
    void waitForInput(std::int64_t ns);
    [[nodiscard]] bool portFailed() const;

    QSerialPort m_port;
    QString m_sysfsRoot;
    QString m_portPath;
    std::optional<int> m_latencyTimerMs;  // none on a port whose driver keeps no such timer
    QByteArray m_received;                // arrived, not yet read
    QElapsedTimer m_sinceLastByte;
    std::uint32_t m_baudRate = 9600;
    std::uint32_t m_readTimeoutMs = 0;
    std::uint32_t m_writeTimeoutMs = 0;
};

}  // namespace k5t
