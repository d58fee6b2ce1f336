#pragma once

#include "EmulatorOptions.h"
#include "PseudoTerminal.h"
#include "emulator/ControlAndProgrammingDevice.h"
#include "emulator/FtdiChipPackets.h"
#include "emulator/ProgrammingDevice.h"
#include "platform/Clock.h"

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <memory>

namespace k5t {

// Serves the programming-mode device on a pseudo-terminal in real time: what the host writes goes
// to the device model, and each answer is written out at the moment the model says it goes out.
class PtyDeviceServer final : public QObject {
public:
    explicit PtyDeviceServer(const EmulatorOptions& options);

    // Empty on success, otherwise why the port could not be made.
    [[nodiscard]] QString start();
    [[nodiscard]] const QString& portPath() const { return m_pty.slavePath(); }
    // The device's outputs byte now, the SIM choice in its top bit.
    [[nodiscard]] std::uint8_t outputs() const { return m_control.outputs(); }

private:
    void hostWrote();
    void sendDueAnswers();
    void saveNewlyWrittenImage();
    void closeVanishedPort();
    void logSplitAnswers();
    void logRequest(const ProgrammingRequest& request) const;

    RealClock m_clock;
    ProgrammingDevice m_device;
    ControlDevice m_control;              // the same device's control protocol, on the same port
    ControlAndProgrammingDevice m_cable;  // both protocols
    std::unique_ptr<FtdiChipPackets> m_chip;
    EmulatedDevice* m_port = nullptr;  // what the port talks to: the device, or the chip before it
    PseudoTerminal m_pty;
    std::unique_ptr<QSocketNotifier> m_readable;
    QTimer m_answerTimer;
    QString m_saveWrittenTo;
    int m_savedWrites = 0;
    int m_loggedSplits = 0;
    bool m_quiet = false;
};

}  // namespace k5t
