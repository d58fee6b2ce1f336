/*
 * Runs the built k5t-cli control command as a process of its own and checks its exit code, printed
 * lines and errors. Where a device is needed, the test first starts k5t-emulator, takes the port
 * name from its first line of output and passes it to the command. runCli() blocks until the
 * command ends, and the emulator is stopped when the test's EmulatorProcess goes out of scope, so
 * each test has a fresh device.
 */
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

namespace {

const QString kBinDir = QStringLiteral(K5T_BIN_DIR);

// k5t-emulator on a pseudo-terminal for the length of one test.
class EmulatorProcess {
public:
    // Waits up to five seconds for the first output. Silence or a different first line leaves the
    // port empty, which is why tests check port() before using it.
    explicit EmulatorProcess(const QStringList& arguments = {})
    {
        m_process.start(kBinDir + QStringLiteral("/k5t-emulator"), arguments);
        if (!m_process.waitForReadyRead(5000))
            return;
        const QString first = QString::fromUtf8(m_process.readLine()).trimmed();
        // The prefix is six characters long, so "port: /dev/pts/3" gives "/dev/pts/3".
        if (first.startsWith(QStringLiteral("port: ")))
            m_port = first.mid(6);
    }
    ~EmulatorProcess()
    {
        // Asks the emulator to end first, and kills it only if it is still running three seconds
        // later.
        m_process.terminate();
        if (!m_process.waitForFinished(3000))
            m_process.kill();
    }
    [[nodiscard]] const QString& port() const { return m_port; }

private:
    QProcess m_process;
    QString m_port;
};

struct CliRun {
    int exitCode = -1;
    QStringList lines;
    QString errors;
};

CliRun runCli(const QStringList& arguments)
{
    QProcess cli;
    cli.start(kBinDir + QStringLiteral("/k5t-cli"), arguments);
    CliRun run;
    // After 30 seconds the result keeps exit code -1 and no lines, so a hung command fails the
    // test's exit code check; the QProcess destructor then kills it.
    if (!cli.waitForFinished(30000))
        return run;
    run.exitCode = cli.exitCode();
    // Empty lines are dropped, so front() and back() are lines with text.
    run.lines =
        QString::fromUtf8(cli.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    run.errors = QString::fromUtf8(cli.readAllStandardError());
    return run;
}

}  // namespace

class ControlCliTest : public QObject {
    Q_OBJECT

private slots:
    void watchesTheDeviceOverASerialPort()
    {
        EmulatorProcess emulator;
        QVERIFY(!emulator.port().isEmpty());
        const CliRun run =
            runCli({QStringLiteral("control"), QStringLiteral("--port"), emulator.port(),
                    QStringLiteral("--seconds"), QStringLiteral("2")});
        QCOMPARE(run.exitCode, 0);
        // Guards front() below, which needs a non-empty list, and shows the command's errors when
        // nothing was printed.
        QVERIFY2(!run.lines.isEmpty(), qPrintable(run.errors));
        QCOMPARE(run.lines.front(),
                 QStringLiteral("Шлейф 1: 4700 Ом\tШлейф 2: 4700 Ом\tSIM 1\tвыходы 00"));
    }

    // A state answer that flags a key in the device's reader makes the command fetch it, and the
    // key is printed as the window's key field shows it.
    void fetchesAWaitingKey()
    {
        EmulatorProcess emulator(
            {QStringLiteral("--touch-key"), QStringLiteral("0123456789abcdef")});
        QVERIFY(!emulator.port().isEmpty());
        const CliRun run =
            runCli({QStringLiteral("control"), QStringLiteral("--port"), emulator.port(),
                    QStringLiteral("--seconds"), QStringLiteral("2")});
        QCOMPARE(run.exitCode, 0);
        // The hour may have one or two digits. Exactly one such line is expected over the two
        // seconds: a key that has been fetched must not be announced again.
        const QRegularExpression logLine(
            QStringLiteral("^\\d{1,2}:\\d\\d:\\d\\d > Получен код "
                           "ключа IButton$"));
        QCOMPARE(run.lines.filter(logLine).size(), 1);
        // count() compares whole lines, so the space after the last byte has to be there.
        QCOMPARE(run.lines.count(QStringLiteral("Ключ TM: 01 23 45 67 89 AB CD EF ")), 1);
    }

    void setsTheOutputsAndTheSim()
    {
        EmulatorProcess emulator;
        QVERIFY(!emulator.port().isEmpty());
        const CliRun run = runCli(
            {QStringLiteral("control"), QStringLiteral("--port"), emulator.port(),
             QStringLiteral("--seconds"), QStringLiteral("3"), QStringLiteral("--set-outputs"),
             QStringLiteral("05"), QStringLiteral("--sim"), QStringLiteral("2")});
        QCOMPARE(run.exitCode, 0);
        // Captures the two characters of the outputs byte, so the confirmations can be compared
        // without their times.
        static const QRegularExpression outputsLine(
            QStringLiteral("^\\d{1,2}:\\d\\d:\\d\\d > Установлено значение выходов: (..) $"));
        QStringList outputsSet;
        for (const QString& line : run.lines) {
            if (const auto match = outputsLine.match(line); match.hasMatch())
                outputsSet << match.captured(1);
        }
        // Each confirmation shows the outputs byte as the worker holds it when the line is
        // written: both commands were queued before the first answer came.
        QCOMPARE(outputsSet, (QStringList{QStringLiteral("85"), QStringLiteral("85")}));
        // 05 from --set-outputs together with bit 0x80, which goes with SIM 2, makes 85.
        QCOMPARE(run.lines.back(),
                 QStringLiteral("Шлейф 1: 4700 Ом\tШлейф 2: 4700 Ом\tSIM 2\tвыходы 85"));
    }

    void reportsASilentPort()
    {
        const CliRun run = runCli({QStringLiteral("control"), QStringLiteral("--port"),
                                   QStringLiteral("/dev/null-no-such-port"),
                                   QStringLiteral("--seconds"), QStringLiteral("1")});
        // A port that cannot be opened ends with 1, while refused options end with 2. The errors
        // must hold both the missing answer and the reason the port did not open.
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.errors.contains(QStringLiteral("УОО не ответило")), qPrintable(run.errors));
        QVERIFY2(
            run.errors.contains(QStringLiteral("Порт /dev/null-no-such-port не открывается: ")),
            qPrintable(run.errors));
    }

    void refusesBadOptions_data()
    {
        // Each row holds one value outside its option's range: no seconds at all, an outputs value
        // of 0x1FF that does not fit in a byte, and a SIM number above 2.
        QTest::addColumn<QStringList>("options");
        QTest::newRow("seconds") << QStringList{QStringLiteral("--seconds"), QStringLiteral("0")};
        QTest::newRow("outputs") << QStringList{QStringLiteral("--set-outputs"),
                                                QStringLiteral("1FF")};
        QTest::newRow("sim") << QStringList{QStringLiteral("--sim"), QStringLiteral("3")};
    }
    void refusesBadOptions()
    {
        QFETCH(QStringList, options);
        const CliRun run = runCli(QStringList{QStringLiteral("control")} + options);
        QCOMPARE(run.exitCode, 2);
    }
};

// Runs on QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(ControlCliTest)
#include "tst_control_cli.moc"
