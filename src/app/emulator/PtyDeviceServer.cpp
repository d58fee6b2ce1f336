/*
 * Runs the device models behind a pseudo-terminal on Qt's event loop. Bytes from the host wake
 * hostWrote, which feeds them to m_port, stores a newly written image and sends what is due. A
 * single-shot timer calls sendDueAnswers again when the next answer falls due. m_port is either
 * the cable with both protocols or the chip model in front of it, and the code that feeds and
 * drains it is the same for both.
 */
#include "PtyDeviceServer.h"

#include <QSaveFile>

#include <cstdio>

namespace k5t {

namespace {

// Flushed at each line, since stdout into a pipe is otherwise held back until its buffer fills.
void printLine(const QString& text)
{
    std::fputs((text + QLatin1Char('\n')).toUtf8().constData(), stdout);
    std::fflush(stdout);
}

QString requestText(const ProgrammingRequest& request)
{
    switch (request.kind) {
    case HostMessageKind::Knock: return QStringLiteral("PROG_K5T");
    case HostMessageKind::Write: return QStringLiteral("WRITE");
    case HostMessageKind::Device: return QStringLiteral("DEVICE");
    case HostMessageKind::Read: return QStringLiteral("READ");
    case HostMessageKind::Next: return QStringLiteral("NEXT");
    case HostMessageKind::Ok: return QStringLiteral("OK");
    case HostMessageKind::Error: return QStringLiteral("ERROR");
    case HostMessageKind::Frame: return QStringLiteral("кадр %1 байт").arg(request.frameDataLength);
    case HostMessageKind::Garbage: break;
    }
    return QStringLiteral("мусор");
}

}  // namespace

// The options go into the models before start opens the port, so the host's first byte meets a
// device already set up. m_device and m_control are given m_clock, and m_cable is given both of
// them, so the class must go on declaring them in that order.
PtyDeviceServer::PtyDeviceServer(const EmulatorOptions& options)
    : m_device(m_clock),
      m_control(m_clock),
      m_cable(m_control, m_device),
      m_saveWrittenTo(options.saveWrittenTo),
      m_quiet(options.quiet)
{
    m_device.setFault(options.fault);
    m_device.setWriteAnswer(options.writeAnswer);
    m_device.setFirmwareVersion(options.firmwareVersion);
    m_device.setStoredImage(options.servedImage);
    m_control.setLoopOhms(1, options.loopOhms[0]);
    m_control.setLoopOhms(2, options.loopOhms[1]);
    if (options.waitingKey)
        m_control.touchKey(*options.waitingKey);
    if (!options.quiet)
        m_device.setRequestObserver([this](const ProgrammingRequest& r) { logRequest(r); });
    if (!options.quiet)
        m_control.setRequestObserver([](const ControlRequest& r) {
            // The outputs byte too: whoever watches can see that nothing is left switched on.
            QString line = QStringLiteral("<- команда %1").arg(r.code);
            if (!r.parameters.isEmpty())
                line += QLatin1Char(' ') + QString::fromLatin1(r.parameters.toHex().toUpper());
            printLine(line);
        });
    // With a latency of 0 no chip is made, and splitEvery then has no effect.
    if (options.latencyTimerMs > 0)
        m_chip = std::make_unique<FtdiChipPackets>(m_cable, m_clock, options.latencyTimerMs,
                                                   options.splitEvery);
    m_port = m_chip ? static_cast<EmulatedDevice*>(m_chip.get()) : &m_cable;
    m_answerTimer.setSingleShot(true);
    // Qt's default coarse timer may miss the interval by about 5%, too much for answers sent at
    // set moments.
    m_answerTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_answerTimer, &QTimer::timeout, this, &PtyDeviceServer::sendDueAnswers);
}

QString PtyDeviceServer::start()
{
    const QString error = m_pty.open();
    if (!error.isEmpty())
        return error;
    // The notifier watches a descriptor number, so it can be made only once open has succeeded.
    m_readable = std::make_unique<QSocketNotifier>(m_pty.masterDescriptor(), QSocketNotifier::Read);
    connect(m_readable.get(), &QSocketNotifier::activated, this, &PtyDeviceServer::hostWrote);
    return {};
}

void PtyDeviceServer::logRequest(const ProgrammingRequest& request) const
{
    printLine(QStringLiteral("<- ") + requestText(request));
}

void PtyDeviceServer::hostWrote()
{
    const QByteArray bytes = m_pty.readAvailable();
    m_port->receive(std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                              static_cast<std::size_t>(bytes.size())));
    // Saving comes before the isGone check, so an image completed just as the device goes away is
    // still stored.
    saveNewlyWrittenImage();
    if (m_device.isGone()) {
        closeVanishedPort();
        return;
    }
    sendDueAnswers();
}

void PtyDeviceServer::sendDueAnswers()
{
    // Before start, and once the device has gone, the port is closed: nothing is taken from m_port
    // and the timer is not started again.
    if (!m_pty.isOpen())
        return;
    const QByteArray due = m_port->takeReady(m_port->bytesReady());
    if (!due.isEmpty() && !m_pty.writeAll(due))
        printLine(QStringLiteral("Не удалось передать ответ."));
    logSplitAnswers();
    // The wait is the time left: an answer due at 1250 with the clock at 1238 gives 12 ms, and one
    // already overdue gives 0, which fires on the next pass of the event loop. Starting the timer
    // again replaces the earlier wait.
    if (const auto next = m_port->nextAnswerAtMs())
        m_answerTimer.start(static_cast<int>(std::max<std::int64_t>(0, *next - m_clock.tickMs())));
}

void PtyDeviceServer::saveNewlyWrittenImage()
{
    // A new write is known by the count and not by the content, so the same image written again
    // later is saved again.
    if (m_device.completedWrites() == m_savedWrites)
        return;
    m_savedWrites = m_device.completedWrites();
    printLine(QStringLiteral("записан образ %1 байт").arg(m_device.writtenImage().size()));
    if (m_saveWrittenTo.isEmpty())
        return;
    // QSaveFile replaces the target only at commit, so a failed save leaves an earlier image there
    // as it was.
    QSaveFile file(m_saveWrittenTo);
    if (!file.open(QIODevice::WriteOnly) || file.write(m_device.writtenImage()) < 0
        || !file.commit())
        printLine(QStringLiteral("Не удалось сохранить образ в %1: %2")
                      .arg(m_saveWrittenTo, file.errorString()));
}

void PtyDeviceServer::logSplitAnswers()
{
    if (!m_chip || m_quiet || m_chip->answersSplit() == m_loggedSplits)
        return;
    // If the count went from 3 to 5 since the last call, one line is printed, with the total of 5.
    m_loggedSplits = m_chip->answersSplit();
    printLine(QStringLiteral("-> ответ разрезан на два пакета (всего %1)").arg(m_loggedSplits));
}

void PtyDeviceServer::closeVanishedPort()
{
    m_readable.reset();
    m_answerTimer.stop();
    m_pty.close();
    printLine(QStringLiteral("порт исчез"));
}

}  // namespace k5t
