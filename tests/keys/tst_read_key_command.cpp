/*
 * Runs the built program as a separate process and judges it by exit code, stdout and stderr: 0
 * with the key on stdout, 1 for a reader error or a timeout, 2 for bad options, 130 after an
 * interrupt. Most tests go through runCli, which returns when the process has ended. The two that
 * act during the wait start a QProcess themselves, wait for the prompt with waitForError, then
 * change the list or send the signal, and collect the rest with finish.
 */
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>
#include <csignal>

// `k5t-cli read-key` as a person runs it: through the kernel's list in a fake sysfs tree that the
// test changes while the program waits, and through the real OWFS library and its fake adapter.
namespace {

const QString kCli = QStringLiteral(K5T_BIN_DIR "/k5t-cli");
const QString kPrompt = QStringLiteral("Поднесите ключ");
// The serial 1a2b3c4d cut into 7-bit groups, highest first. From the low end: the low 7 bits are
// 4d; shifted right by 7 it is 345678, whose low 7 bits are 78; then follow 2c, 51, 01 and 00.
const QString kExpectedOut = QStringLiteral("typed 0001512C784D\ndisplay 00 01 51 2c 78 4d \n");

struct CliRun {
    int exitCode = -1;
    QString out;
    QString err;
};

CliRun finish(QProcess& process)
{
    // Sixty seconds is twice the longest --timeout given in these tests, so a program that keeps
    // its own limit is not killed here.
    if (!process.waitForFinished(60'000))
        process.kill();
    // A process ended by a signal has no exit code of its own; -1 stands for it and equals none of
    // the codes the tests expect.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

CliRun runCli(const QStringList& arguments, const QString& program = kCli)
{
    QProcess process;
    process.start(program, arguments);
    return finish(process);
}

// Waits until the program has said `text` on stderr; what it said stays readable.
bool waitForError(QProcess& process, QString& said, const QString& text)
{
    QElapsedTimer waited;
    waited.start();
    while (!said.contains(text) && waited.elapsed() < 30'000) {
        // The result is ignored: it speaks for the current read channel, stdout by default, while
        // the text looked for comes on stderr, which is read after each step.
        process.waitForReadyRead(100);
        said += QString::fromUtf8(process.readAllStandardError());
    }
    return said.contains(text);
}

// Replaces the whole content and creates the parent directories, so one call builds a branch of
// the fake tree. It returns void because QVERIFY and QCOMPARE leave the function they stand in
// with a plain return.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// As the user `nobody` when the tests run as root, who may read anything: the refusal a person
// meets needs someone without the rights.
QStringList withoutRights(QStringList arguments)
{
    if (::geteuid() != 0)
        return arguments;
    // As root the command becomes setpriv, its options, the path of k5t-cli, then the arguments of
    // k5t-cli. The path goes in first so that the options end up in front of it.
    arguments.prepend(kCli);
    arguments = QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                            QStringLiteral("--clear-groups")}
                + arguments;
    return arguments;
}

// Must be used together with withoutRights: both choose by the same user id, and setpriv's options
// make sense only when setpriv is the program started.
QString withoutRightsProgram()
{
    return ::geteuid() == 0 ? QStringLiteral("setpriv") : kCli;
}

}  // namespace

class TestReadKeyCommand : public QObject {
    Q_OBJECT

private slots:
    void owfsFakeAdapterGivesTheKeyNotTheAdapterChip()
    {
        const CliRun run = runCli({QStringLiteral("read-key"), QStringLiteral("--w1"),
                                   QStringLiteral("owfs:--fake 01.4D3C2B1A0000,81")});
        // OWFS writes the serial low byte first, so 4D3C2B1A0000 is the kernel's 00001a2b3c4d and
        // both readers share one expected output.
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, kExpectedOut);
        QVERIFY(run.err.contains(QStringLiteral("4 из 4")));
    }

    // The kernel still lists the key of the previous row and the adapter's chip when the reading
    // starts; only the key touched after that is read.
    void kernelReadsTheKeyTouchedWhileItWaits()
    {
        QTemporaryDir root;
        const QString slaves = root.filePath(QStringLiteral("w1_bus_master1/w1_master_slaves"));
        writeFile(slaves, "81-0000a1b2c3d4\n01-0000deadbeef\n");
        QProcess process;
        process.start(kCli, {QStringLiteral("read-key"), QStringLiteral("--w1"),
                             QStringLiteral("kernel:") + root.path(), QStringLiteral("--timeout"),
                             QStringLiteral("30")});
        QString said;
        QVERIFY(waitForError(process, said, kPrompt));
        // Written only after the prompt: a key added earlier could already be in the list the
        // program starts from and would then count as an old one.
        writeFile(slaves, "81-0000a1b2c3d4\n01-0000deadbeef\n01-00001a2b3c4d\n");
        const CliRun run = finish(process);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, kExpectedOut);
    }

    void withoutAReaderTheReaderErrorIsShown_data()
    {
        QTest::addColumn<QString>("reader");
        QTest::newRow("kernel without a bus master") << QStringLiteral("kernel:EMPTY");
        QTest::newRow("OWFS that will not start") << QStringLiteral("owfs:--no-such-option");
    }

    void withoutAReaderTheReaderErrorIsShown()
    {
        QFETCH(QString, reader);
        QTemporaryDir empty;
        // EMPTY is replaced here because the temporary directory does not exist yet when the data
        // rows are built.
        const CliRun run = runCli({QStringLiteral("read-key"), QStringLiteral("--w1"),
                                   reader.replace(QStringLiteral("EMPTY"), empty.path())});
        QCOMPARE(run.exitCode, 1);
        QVERIFY(run.out.isEmpty());
        QVERIFY(run.err.contains(QStringLiteral("Ошибка устройства чтения ключа.")));
    }

    void waitingEndsAtTheTimeout()
    {
        QElapsedTimer took;
        took.start();
        // The fake bus holds only an adapter chip of family 81, so no key ever turns up and the
        // one-second limit has to end the run.
        const CliRun run = runCli({QStringLiteral("read-key"), QStringLiteral("--w1"),
                                   QStringLiteral("owfs:--fake 81"), QStringLiteral("--timeout"),
                                   QStringLiteral("1")});
        QCOMPARE(run.exitCode, 1);
        QVERIFY(run.out.isEmpty());
        QVERIFY2(run.err.contains(QStringLiteral("Ключ не поднесён к считывателю за 1 с.")),
                 qPrintable(run.err));
        // A lower bound only: the time measured also includes starting the process.
        QVERIFY(took.elapsed() >= 1000);
    }

    void ctrlCEndsTheWaiting()
    {
        QProcess process;
        process.start(kCli, {QStringLiteral("read-key"), QStringLiteral("--w1"),
                             QStringLiteral("owfs:--fake 81")});
        QString said;
        QVERIFY(waitForError(process, said, kPrompt));
        QVERIFY(!process.waitForFinished(500));  // no key: it keeps waiting
        ::kill(static_cast<pid_t>(process.processId()), SIGINT);
        const CliRun run = finish(process);
        // 128 plus 2, the number of SIGINT, as shells report an interrupted command.
        QCOMPARE(run.exitCode, 130);
        QVERIFY(run.out.isEmpty());
        // waitForError has already taken part of stderr, so both parts are searched.
        QVERIFY((said + run.err).contains(QStringLiteral("Чтение ключа прервано.")));
    }

    void badOptionsAreUsageErrors_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::newRow("unknown backend") << QStringList{"--w1", "serial"};
        QTest::newRow("kernel without a directory") << QStringList{"--w1", "kernel:"};
        QTest::newRow("OWFS without arguments") << QStringList{"--w1", "owfs:"};
        QTest::newRow("timeout zero") << QStringList{"--timeout", "0"};
        QTest::newRow("timeout not a number") << QStringList{"--timeout", "soon"};
    }

    void badOptionsAreUsageErrors()
    {
        QFETCH(QStringList, options);
        const CliRun run = runCli(QStringList{QStringLiteral("read-key")} + options);
        // Differs from the 1 of a reader error, so the refusal has to come from checking the
        // options, not from trying to open a reader.
        QCOMPARE(run.exitCode, 2);
        QVERIFY(run.out.isEmpty());
    }

    // A reader that is there but may not be opened is named, not taken for a missing reader.
    void refusedReaderIsNamed_data()
    {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QString>("refused");
        // ROOT stands for the temporary tree in both columns and is replaced at run time.
        QTest::newRow("kernel's slave list")
            << QStringLiteral("kernel:ROOT")
            << QStringLiteral("ROOT/w1_bus_master1/w1_master_slaves");
        QTest::newRow("serial adapter node")
            << QStringLiteral("owfs:-d ROOT/ttyUSB0") << QStringLiteral("ROOT/ttyUSB0");
    }

    void refusedReaderIsNamed()
    {
        QFETCH(QString, reader);
        QFETCH(QString, refused);
        QTemporaryDir dir;
        const QString root = dir.filePath(QStringLiteral("w1"));
        // "not found." is what the kernel lists when a bus has no slaves, so the list would be
        // valid if it could be opened.
        writeFile(root + QStringLiteral("/w1_bus_master1/w1_master_slaves"), "not found.\n");
        writeFile(root + QStringLiteral("/ttyUSB0"), {});
        // Everyone may look into the tree; only its owner may open the two files.
        for (const QString& path : {dir.path(), root, root + QStringLiteral("/w1_bus_master1")})
            QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner
                                                    | QFile::ExeOwner | QFile::ReadOther
                                                    | QFile::ExeOther));
        // Run as root, the files stay readable for root and the program runs as another user.
        // Otherwise the program runs as their owner, so even the owner's rights have to go.
        for (const QString& path : {root + QStringLiteral("/w1_bus_master1/w1_master_slaves"),
                                    root + QStringLiteral("/ttyUSB0")})
            QVERIFY(QFile::setPermissions(path, ::geteuid() == 0
                                                    ? QFile::ReadOwner | QFile::WriteOwner
                                                    : QFile::Permissions()));

        const CliRun run = runCli(withoutRights({QStringLiteral("read-key"), QStringLiteral("--w1"),
                                                 reader.replace(QStringLiteral("ROOT"), root)}),
                                  withoutRightsProgram());
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(QStringLiteral("Нет прав на доступ к считывателю 1-Wire: ")
                                  + refused.replace(QStringLiteral("ROOT"), root)),
                 qPrintable(run.err));
        // The general reader error must not appear as well, or a refusal would look like a missing
        // device.
        QVERIFY(!run.err.contains(QStringLiteral("Ошибка устройства чтения ключа.")));
    }
};

QTEST_GUILESS_MAIN(TestReadKeyCommand)
#include "tst_read_key_command.moc"
