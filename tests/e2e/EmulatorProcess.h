#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace k5t::test {

inline const QString kCli = QStringLiteral(K5T_BIN_DIR "/k5t-cli");
inline const QString kEmulator = QStringLiteral(K5T_BIN_DIR "/k5t-emulator");

struct CliRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs k5t-cli to its end (at most a minute).
inline CliRun runCli(const QStringList& arguments)
{
    QProcess process;
    process.start(kCli, arguments);
    CliRun run;
    if (!process.waitForFinished(60000))
        return run;
    run.exitCode = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// k5t-emulator serving a device on a pseudo-terminal, stopped with SIGTERM as a user's Ctrl+C
// would.
class Emulator {
public:
    explicit Emulator(const QStringList& arguments)
    {
        m_process.start(kEmulator, arguments);
        if (m_process.waitForStarted(5000) && m_process.waitForReadyRead(5000)) {
            const QString first = QString::fromUtf8(m_process.readLine()).trimmed();
            if (first.startsWith(QStringLiteral("port: ")))
                m_port = first.mid(6);
        }
    }
    ~Emulator() { stop(); }
    Emulator(const Emulator&) = delete;
    Emulator& operator=(const Emulator&) = delete;

    [[nodiscard]] const QString& port() const { return m_port; }
    // Waits until the device has logged `request`, for at most 10 seconds.
    [[nodiscard]] bool waitForRequest(const QByteArray& request)
    {
        while (!m_log.contains(request)) {
            if (!m_process.waitForReadyRead(10000))
                return false;
            m_log += m_process.readAll();
        }
        return true;
    }
    // Everything the device has logged so far.
    [[nodiscard]] QByteArray log()
    {
        m_process.waitForReadyRead(200);
        m_log += m_process.readAll();
        return m_log;
    }
    // Stops the device and gives the outputs byte it was left with (SIM 2 in the top bit); -1
    // when it did not say.
    int outputsLeft()
    {
        stop();
        m_log += m_process.readAll();
        const QByteArray said = "выходы при остановке: ";
        const qsizetype at = m_log.lastIndexOf(said);
        if (at < 0)
            return -1;
        bool ok = false;
        const int outputs = m_log.mid(at + said.size(), 2).toInt(&ok, 16);
        return ok ? outputs : -1;
    }
    int stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return m_process.exitCode();
        m_process.terminate();
        m_process.waitForFinished(5000);
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }

private:
    QProcess m_process;
    QString m_port;
    QByteArray m_log;
};

}  // namespace k5t::test
