/*
 * Runs k5t-cli and k5t-emulator as separate processes and judges them by exit code, printed text
 * and the PDF they leave. initTestCase writes a database with cards in rows 1 and 2, and the
 * checks recorded by one process are found there by the next. The tests share that database, so
 * their order matters: the failure test needs row 2 without a check, and only the test after it
 * records one there.
 */
#include "common/RecordingMessageSink.h"
#include "data/CardDatabase.h"
#include "data/Text1251.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace k5t;

namespace {

// The macro comes from the build and must expand to a string literal, as QStringLiteral accepts
// nothing else.
const QString kBinDir = QStringLiteral(K5T_BIN_DIR);

// k5t-emulator on a pseudo-terminal for the length of one test.
class EmulatorProcess {
public:
    explicit EmulatorProcess(const QStringList& arguments)
    {
        m_process.start(kBinDir + QStringLiteral("/k5t-emulator"),
                        QStringList{QStringLiteral("--quiet")} + arguments);
        // If the emulator prints nothing within five seconds the port stays empty. A constructor
        // cannot fail a test, so each test checks port() itself.
        if (!m_process.waitForReadyRead(5000))
            return;
        const QString first = QString::fromUtf8(m_process.readLine()).trimmed();
        // The prefix is six characters long, so "port: /dev/pts/3" gives "/dev/pts/3".
        if (first.startsWith(QStringLiteral("port: ")))
            m_port = first.mid(6);
    }
    ~EmulatorProcess()
    {
        // Asks the emulator to stop and kills it after three seconds, so it does not outlive the
        // test that started it.
        m_process.terminate();
        if (!m_process.waitForFinished(3000))
            m_process.kill();
    }
    [[nodiscard]] const QString& port() const { return m_port; }

private:
    QProcess m_process;
    QString m_port;
};

struct Run {
    // Stays -1 when the program cannot be started or does not finish within a minute, so it
    // matches none of the exit codes the tests expect.
    int exitCode = -1;
    QString out;
    QString errors;
};

Run run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    Run result;
    if (!process.waitForFinished(60000))
        return result;
    result.exitCode = process.exitCode();
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.errors = QString::fromUtf8(process.readAllStandardError());
    return result;
}

}  // namespace

// `k5t-cli control --record ROW` against k5t-emulator, then `k5t-cli report ROW --out FILE.pdf`.
class ReportCliTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        CardDatabase database(m_dir.filePath(QStringLiteral("ProgInfo_20.K5T")));
        for (const int row : {1, 2}) {
            Card& card = *database.cardInSlot(slotOfRow(row));
            card.changedAt = 46000;
            // Gives 4241 for row 1 and 4242 for row 2, which lets a report be traced to its card.
            card.deviceCode = static_cast<std::uint32_t>(4240 + row);
            // The code of the key the emulator is given in the first test. The report prints the
            // bytes last to first, as 00 01 51 2c 78 4d.
            card.keys[0] = {1, 1, {0x4D, 0x78, 0x2C, 0x51, 0x01, 0x00}, 0};
            // No test touches this key, so the report has to list it as not presented.
            card.keys[2] = {1, 2, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66}, 0};
            setFieldText(card.objectName, QStringLiteral("Объект %1").arg(row));
        }
        test::RecordingMessageSink messages;
        // Saved before any child process starts, since those read the cards from the file.
        QVERIFY(database.save(messages));
        m_db = database.databaseFileName;
    }

    void aRecordedCheckGivesAReport()
    {
        // Loop 2 open, and the responsible person's key waiting in the device's reader.
        EmulatorProcess emulator({QStringLiteral("--loops"), QStringLiteral("4700,65535"),
                                  QStringLiteral("--touch-key"),
                                  QStringLiteral("014D3C2B1A000063")});
        QVERIFY(!emulator.port().isEmpty());
        // The card is written into the device and read back, so the journal can tell the report
        // that the device holds the card.
        QCOMPARE(cli({QStringLiteral("program"), QStringLiteral("1"), QStringLiteral("--port"),
                      emulator.port()})
                     .exitCode,
                 0);
        QCOMPARE(cli({QStringLiteral("read"), QStringLiteral("--port"), emulator.port()}).exitCode,
                 0);
        const Run control =
            cli({QStringLiteral("control"), QStringLiteral("--port"), emulator.port(),
                 QStringLiteral("--seconds"), QStringLiteral("3"), QStringLiteral("--set-outputs"),
                 QStringLiteral("01"), QStringLiteral("--record"), QStringLiteral("1")});
        QCOMPARE(control.exitCode, 0);
        // The newlines on both sides make sure it is a line of its own and not part of another
        // message.
        QVERIFY2(control.out.contains(QStringLiteral("\nrecorded 1\n")), qPrintable(control.out));

        const QString pdf = m_dir.filePath(QStringLiteral("r.pdf"));
        const Run report =
            cli({QStringLiteral("report"), QStringLiteral("1"), QStringLiteral("--out"), pdf});
        QCOMPARE(report.exitCode, 0);
        QCOMPARE(report.out.trimmed(), QStringLiteral("report ") + pdf);
        const QString text =
            run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")})
                .out.simplified();
        QVERIFY(text.contains(QStringLiteral("Отчёт о проверке УОО К5Т")));
        // The word appears twice because the row's label is followed by the object name, itself
        // "Объект 1".
        QVERIFY(text.contains(QStringLiteral("Объект Объект 1")));
        QVERIFY(text.contains(QStringLiteral("Код УО 4241")));
        // All three figures agree because the emulator holds the loop at 4700 ohms throughout. The
        // open loop in the next check is shown as a limit, not as 65,5.
        QVERIFY(text.contains(QStringLiteral("1 4,7 кОм 4,7 кОм 4,7 кОм")));
        QVERIFY(text.contains(QStringLiteral("2 >60 кОм >60 кОм >60 кОм")));
        QVERIFY(
            text.contains(QStringLiteral("Абонент 1 (Ответственный) 00 01 51 2c 78 4d поднесён")));
        QVERIFY(
            text.contains(QStringLiteral("Абонент 2 (Дов. лицо) 66 55 44 33 22 11 не поднесён")));
        QVERIFY(text.contains(QStringLiteral("Реле 1 подтверждено —")));
        // The other outputs were only in the "all off" of the same byte: none was checked.
        QVERIFY2(text.contains(QStringLiteral("Зуммер не проверялся не проверялся")),
                 qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("SIM 1 активна по ответам УОО")));
        QVERIFY(text.contains(QStringLiteral("Таймаутов 0")));
        // The time of reading comes from the real clock, so only its form is matched, together
        // with the verdict that the device agrees with the card.
        QVERIFY2(text.contains(QRegularExpression(
                     QStringLiteral("Последнее считывание УОО \\d+ [а-я]+ \\d{4} г\\., "
                                    "\\d\\d:\\d\\d: совпадает с карточкой"))),
                 qPrintable(text));
    }

    void noRecordedCheckIsAFailure()
    {
        // A check through a port that never opened is no check of the device.
        const Run unreached =
            cli({QStringLiteral("control"), QStringLiteral("--port"),
                 m_dir.filePath(QStringLiteral("no-such-port")), QStringLiteral("--seconds"),
                 QStringLiteral("1"), QStringLiteral("--record"), QStringLiteral("2")});
        QCOMPARE(unreached.exitCode, 1);
        QVERIFY2(unreached.errors.contains(QStringLiteral("Проверка не записана")),
                 qPrintable(unreached.errors));
        QVERIFY(!unreached.out.contains(QStringLiteral("recorded")));
        // Depends on row 2 having no check yet, which also proves that the failed attempt above
        // left nothing behind.
        const Run report =
            cli({QStringLiteral("report"), QStringLiteral("2"), QStringLiteral("--out"),
                 m_dir.filePath(QStringLiteral("none.pdf"))});
        QCOMPARE(report.exitCode, 1);
        QVERIFY2(report.errors.contains(
                     QStringLiteral("Для карточки в строке 2 нет записанных проверок.")),
                 qPrintable(report.errors));
        // The refusal has to come before the output file is created.
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("none.pdf"))));
        // A wrong command line gives 2, distinct from the 1 of a report that cannot be made.
        QCOMPARE(cli({QStringLiteral("report"), QStringLiteral("1")}).exitCode, 2);  // no --out
    }

    // Killed in the middle of a check, the program leaves the check in the records up to its last
    // seconds.
    void aKilledCheckIsKeptUpToItsLastSeconds()
    {
        EmulatorProcess emulator({QStringLiteral("--loops"), QStringLiteral("3300,65535")});
        QVERIFY(!emulator.port().isEmpty());
        QProcess control;
        // Started directly because cli() waits for the program to end. The database option must
        // therefore be passed by hand, and the 60 seconds leave ample time to kill it midway.
        control.start(
            kBinDir + QStringLiteral("/k5t-cli"),
            {QStringLiteral("control"), QStringLiteral("--port"), emulator.port(),
             QStringLiteral("--seconds"), QStringLiteral("60"), QStringLiteral("--record"),
             QStringLiteral("2"), QStringLiteral("--db"), m_db});
        QVERIFY(control.waitForStarted(5000));
        QByteArray out;
        // Waits for four answers, so the check has run long enough to be stored along the way. The
        // loop also ends if five seconds pass without output, and the next check then shows what
        // was received.
        while (out.count("Шлейф 1: 3300 Ом") < 4 && control.waitForReadyRead(5000))
            out += control.readAllStandardOutput();
        QVERIFY2(out.count("Шлейф 1: 3300 Ом") >= 4, out.constData());
        control.kill();
        QVERIFY(control.waitForFinished(5000));
        // Confirms that the program was cut off and did not finish by itself, so what the report
        // shows was stored while the check was running.
        QCOMPARE(control.exitStatus(), QProcess::CrashExit);

        const QString pdf = m_dir.filePath(QStringLiteral("killed.pdf"));
        const Run report =
            cli({QStringLiteral("report"), QStringLiteral("2"), QStringLiteral("--out"), pdf});
        QCOMPARE(report.exitCode, 0);
        const QString text =
            run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")})
                .out.simplified();
        QVERIFY2(text.contains(QStringLiteral("Код УО 4242")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("1 3,3 кОм 3,3 кОм 3,3 кОм")), qPrintable(text));

        // The cut-off check goes on where it stopped, under its own number.
        const Run resumed =
            cli({QStringLiteral("control"), QStringLiteral("--port"), emulator.port(),
                 QStringLiteral("--seconds"), QStringLiteral("2"), QStringLiteral("--record"),
                 QStringLiteral("2"), QStringLiteral("--resume")});
        QCOMPARE(resumed.exitCode, 0);
        // The program says at once that it resumes, then reports the same number when it has
        // recorded the check.
        QVERIFY2(resumed.out.startsWith(QStringLiteral("resumed 2\n")), qPrintable(resumed.out));
        QVERIFY2(resumed.out.contains(QStringLiteral("\nrecorded 2\n")), qPrintable(resumed.out));
        // The resumed check ran to its end, so a second attempt finds nothing interrupted. Only
        // the start of the message is compared.
        const Run again =
            cli({QStringLiteral("control"), QStringLiteral("--port"), emulator.port(),
                 QStringLiteral("--seconds"), QStringLiteral("1"), QStringLiteral("--record"),
                 QStringLiteral("2"), QStringLiteral("--resume")});
        QVERIFY2(again.out.startsWith(QStringLiteral("Прерванной проверки нет")),
                 qPrintable(again.out));
    }

private:
    // Takes the list by value because it appends the database option. m_db is filled by
    // initTestCase, so this cannot be used earlier.
    Run cli(QStringList arguments)
    {
        arguments << QStringLiteral("--db") << m_db;
        return run(kBinDir + QStringLiteral("/k5t-cli"), arguments);
    }

    // Lives as long as the test object and is removed with everything in it, including the
    // database and the PDFs.
    QTemporaryDir m_dir;
    QString m_db;
};

// No GUI application is needed here, as the reports are drawn in the child processes.
QTEST_GUILESS_MAIN(ReportCliTest)
#include "tst_report_cli.moc"
