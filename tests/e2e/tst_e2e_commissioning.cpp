/*
 * Runs the commission command as a separate process against an emulated device and judges it from
 * outside, by exit code, printed words and the outputs commands the device logged. Before each
 * test a new database is written with three cards, and a test picks its card by row number. The
 * emulator has to start first, because the command line needs its port. The interruption tests
 * walk the dialogue up to SIM 2, cut the program off there and then ask the emulator which outputs
 * stayed on.
 */
#include "../data/CardFixtures.h"
#include "EmulatorProcess.h"
#include "common/RecordingMessageSink.h"
#include "data/CardDatabase.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>

using namespace k5t;

namespace {

using test::Emulator;

constexpr int kQuietRow = 3;  // both loops off: nothing for the installer to do
constexpr int kLoopRow = 4;   // loop 1 in use
constexpr int kKeysRow = 5;   // firmware that binds keys; both loops off

struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

// The outputs byte of every outputs command the device took, in order.
QStringList outputsCommands(const QByteArray& log)
{
    // The log is UTF-8 and the pattern has Cyrillic letters, hence the decoding before the match.
    // The capture is the two hex digits, so "<- команда 3 80" gives "80".
    static const QRegularExpression command(QStringLiteral("<- команда 3 ([0-9A-F]{2})"));
    QStringList bytes;
    for (auto match = command.globalMatch(QString::fromUtf8(log)); match.hasNext();)
        bytes << match.next().captured(1);
    return bytes;
}

// Answers the installer's questions (the jumper, each output seen) with «д» until the device has
// switched to SIM 2, which it is then left on: the moment a way out is tried.
bool walkToSim2(QProcess& cli, Emulator& device)
{
    QByteArray said;
    // A turn waits up to 200 ms in log() and up to 100 ms for the program, so 600 turns give up
    // after about three minutes.
    for (int waits = 0; waits < 600; ++waits) {
        // 80 is the outputs byte with just the top bit set, which is SIM 2. It is looked for
        // before more questions are read, so the walk ends as soon as the device has logged it.
        if (device.log().contains("<- команда 3 80"))
            return true;
        // A timeout also returns false, so a quiet program is given more turns and only one that
        // has ended stops the walk.
        if (!cli.waitForReadyRead(100) && cli.state() != QProcess::Running)
            return false;
        said += cli.readAll();
        // Output arrives in pieces of any size, so only finished lines are looked at: of "abc\nde"
        // the first three letters are handled and "de" waits for its line break.
        qsizetype end = said.indexOf('\n');
        for (; end >= 0; end = said.indexOf('\n')) {
            const QString line = QString::fromUtf8(said.left(end));
            said.remove(0, end + 1);
            // The question that names SIM 2 is left unanswered; a «д» there would let the program
            // move on from the state the callers want to interrupt.
            if (line.contains(QStringLiteral("[д")) && !line.contains(QStringLiteral("SIM 2")))
                cli.write("д\n");
        }
    }
    return false;
}

}  // namespace

// `k5t-cli commission` against k5t-emulator: the whole flow, and each fault ending as it should,
// with no output left switched on.
class E2eCommissioningTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each test and each data row, so no run sees a database that an
    // earlier one changed. Replacing m_dir also removes the previous directory.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        CardDatabase database(m_dir->filePath(QStringLiteral("cards.K5T")));
        Card quiet = test::checkedCard(4243, QStringLiteral("E2E-3"));
        quiet.loopType = {0, 0};
        *database.cardInSlot(slotOfRow(kQuietRow)) = quiet;
        Card loop = test::checkedCard(4244, QStringLiteral("E2E-4"));
        loop.loopType = {1, 0};
        *database.cardInSlot(slotOfRow(kLoopRow)) = loop;
        Card keys = quiet;
        // Matches the emulator's --generation 1 in the story that uses this row, so the run gets
        // as far as the key check.
        keys.firmwareVersion = 1;
        keys.deviceCode = 4245;
        setFieldText(keys.cardNumber, QStringLiteral("E2E-5"));
        *database.cardInSlot(slotOfRow(kKeysRow)) = keys;
        test::RecordingMessageSink messages;
        // The program under test is another process and sees only the file, so the cards must be
        // on disk before it starts.
        QVERIFY(database.save(messages));
        m_db = database.databaseFileName;
    }

    void eachStoryEndsAsItShould_data()
    {
        QTest::addColumn<QStringList>("emulator");
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("said");
        QTest::newRow("everything passes")
            << QStringList{} << kQuietRow << QStringList{"--yes"} << 0
            << QStringList{"Записано и проверено", "[Проверка на объекте] пройден",
                           "[Завершение] пройден",
                           "Реле 1 — пройден (подтверждено УОО, не осмотрено, выключено)"};
        // A failed check does not cut the run short: the closing stage still passes, while the
        // exit code is 1. The short --seconds limits how long the run waits for an alarm that
        // never comes.
        QTest::newRow("a loop that never goes to alarm")
            << QStringList{} << kLoopRow << QStringList{"--yes", "--seconds", "3"} << 1
            << QStringList{"Шлейф 1 — не пройден (4,7 кОм): шлейф не был в тревоге",
                           "[Завершение] пройден"};
        QTest::newRow("a key not bound to the card")
            << QStringList{"--generation", "1", "--touch-key", "01112233445566F0"} << kKeysRow
            << QStringList{"--yes", "--seconds", "3"} << 1
            << QStringList{"не привязан к карточке", "[Завершение] пройден"};
        // There is no --yes here and the test closes the input, so the question about the
        // differing version gets no yes and the run ends at the [УОО] stage.
        QTest::newRow("a device of another generation, not confirmed")
            << QStringList{"--generation", "1"} << kQuietRow << QStringList{} << 1
            << QStringList{"УОО сообщает версию 20.12.0", "УОО не получит:", "[УОО] не пройден"};
        QTest::newRow("the cable lost during the write")
            << QStringList{"--fault", "vanish-during-write"} << kQuietRow << QStringList{"--yes"}
            << 1 << QStringList{"[Запись и проверка] не пройден"};
    }
    void eachStoryEndsAsItShould()
    {
        QFETCH(QStringList, emulator);
        QFETCH(int, row);
        QFETCH(QStringList, options);
        QFETCH(int, exitCode);
        QFETCH(QStringList, said);
        Emulator device(emulator);
        QVERIFY(!device.port().isEmpty());
        QProcess cli;
        cli.start(test::kCli,
                  QStringList{QStringLiteral("--db"), m_db, QStringLiteral("commission"),
                              QString::number(row), QStringLiteral("--port"), device.port()}
                      + options);
        QVERIFY(cli.waitForStarted(5000));
        cli.closeWriteChannel();  // no installer at the keyboard: nothing is confirmed
        QVERIFY(cli.waitForFinished(60000));
        // The expected words may be on either stream, so both are searched as one text.
        const QString text = QString::fromUtf8(cli.readAllStandardOutput())
                             + QString::fromUtf8(cli.readAllStandardError());
        QCOMPARE(cli.exitCode(), exitCode);
        for (const QString& words : said)
            QVERIFY2(text.contains(words), qPrintable(words + QStringLiteral("\n---\n") + text));
        const QStringList commands = outputsCommands(device.log());
        // A run that ended before touching the outputs has nothing to check. The mask keeps the
        // low five bits and leaves the SIM bit out: a last command of 80 passes, 01 fails.
        if (!commands.isEmpty())
            QCOMPARE(commands.back().toUInt(nullptr, 16) & 0x1F, 0u);
    }

    // Without its jumper the device stays silent: the hint comes while waiting, Ctrl+C ends it.
    void aSilentDeviceGetsTheHint()
    {
        Emulator device({QStringLiteral("--fault"), QStringLiteral("silent-on-knock")});
        QProcess cli;
        cli.setProcessChannelMode(QProcess::MergedChannels);
        cli.start(test::kCli,
                  {QStringLiteral("--db"), m_db, QStringLiteral("commission"),
                   QString::number(kQuietRow), QStringLiteral("--port"), device.port()});
        QVERIFY(cli.waitForStarted(5000));
        QByteArray err;
        // Ten seconds without any output end the loop, and the check below then fails with the
        // text received so far.
        while (!err.contains("перемычка программирования") && cli.waitForReadyRead(10000))
            err += cli.readAll();
        QVERIFY2(err.contains("перемычка программирования"), err.constData());
        cli.terminate();
        QVERIFY(cli.waitForFinished(5000));
        // The program returns 130 here although terminate() sends SIGTERM, so the code means
        // "interrupted" and does not tell which signal came.
        QCOMPARE(cli.exitCode(), 130);
        QVERIFY(outputsCommands(device.log()).isEmpty());
    }

    // However the terminal's check is left in the SIM 2 step (Ctrl+C, SIGTERM from a session
    // ending, SIGHUP from a terminal closed), the device ends with every output off and SIM 1, and
    // the program says it was interrupted.
    void everyWayOutSwitchesTheDeviceOff_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("Ctrl+C") << int(SIGINT);
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }
    void everyWayOutSwitchesTheDeviceOff()
    {
        QFETCH(int, signal);
        Emulator device({});
        QProcess cli;
        cli.setProcessChannelMode(QProcess::MergedChannels);
        cli.start(test::kCli,
                  {QStringLiteral("--db"), m_db, QStringLiteral("commission"),
                   QString::number(kQuietRow), QStringLiteral("--port"), device.port()});
        QVERIFY(cli.waitForStarted(5000));
        // The signal has to come after SIM 2 is on; earlier there would be nothing to switch off
        // and the last check would prove little.
        QVERIFY(walkToSim2(cli, device));
        ::kill(pid_t(cli.processId()), signal);
        QVERIFY(cli.waitForFinished(10000));
        // A signal left to its default action would show as CrashExit. A normal exit means the
        // program caught it and had the chance to switch the device off.
        QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
        QCOMPARE(cli.exitCode(), 130);
        // Compares the whole byte, SIM 2 bit included. An emulator that did not report its outputs
        // gives -1, which fails as well.
        QCOMPARE(device.outputsLeft(), 0);
    }

    // A check killed outright leaves SIM 2 on; the next start on that card says so first, and
    // «Выключить» switches it off before anything else.
    void aCheckKilledIsSwitchedOffAtTheNextStart()
    {
        // Declared outside the block because the same device, with its outputs still on, must
        // outlive the first program and meet the second.
        Emulator device({});
        {
            QProcess cli;
            cli.setProcessChannelMode(QProcess::MergedChannels);
            cli.start(test::kCli,
                      {QStringLiteral("--db"), m_db, QStringLiteral("commission"),
                       QString::number(kQuietRow), QStringLiteral("--port"), device.port()});
            QVERIFY(cli.waitForStarted(5000));
            QVERIFY(walkToSim2(cli, device));
            // SIGKILL cannot be caught, so no clean-up runs in the program; CrashExit below
            // confirms that it ended this way.
            cli.kill();
            QVERIFY(cli.waitForFinished(5000));
            QCOMPARE(cli.exitStatus(), QProcess::CrashExit);
        }
        QProcess next;
        next.setProcessChannelMode(QProcess::MergedChannels);
        next.start(test::kCli, {QStringLiteral("--db"), m_db, QStringLiteral("commission"),
                                QString::number(kQuietRow), QStringLiteral("--port"), device.port(),
                                QStringLiteral("--yes")});
        QVERIFY(next.waitForStarted(5000));
        QVERIFY(next.waitForFinished(60000));
        const QString text = QString::fromUtf8(next.readAll());
        const QString warning = QStringLiteral(
            "Проверка прервалась; на УОО могли остаться включёнными выходы или SIM 2");
        const qsizetype warned = text.indexOf(warning);
        // Both positions matter: indexOf() gives -1 for missing text, so a missing warning fails
        // the first half, and a missing [Карточка] stage fails the second.
        QVERIFY2(warned >= 0 && warned < text.indexOf(QStringLiteral("[Карточка]")),
                 qPrintable(text));
        QCOMPARE(device.outputsLeft(), 0);
    }

private:
    // Held by pointer so that init() can swap in a new directory; m_db is a path inside it and is
    // set anew at the same time.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_db;
};

QTEST_GUILESS_MAIN(E2eCommissioningTest)
#include "tst_e2e_commissioning.moc"
