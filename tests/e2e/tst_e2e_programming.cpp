#include "../data/CardFixtures.h"
#include "common/RecordingMessageSink.h"
#include "data/CardDatabase.h"
#include "data/Crc16.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace k5t;

namespace {

const QString kCli = QStringLiteral(K5T_BIN_DIR "/k5t-cli");
const QString kEmulator = QStringLiteral(K5T_BIN_DIR "/k5t-emulator");
constexpr int kRow = 3;
constexpr std::uint16_t kOldProgId = 0x1234;

struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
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

}  // namespace

// The installer's path end to end: a device emulator on a pseudo-terminal, k5t-cli writing a card
// into it and reading it back through the serial cable backend.
class E2eProgrammingTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void programThenReadBack();
    void failedProgrammingLeavesTheDatabaseUntouched_data();
    void failedProgrammingLeavesTheDatabaseUntouched();
    void interruptStopsTheSequence();

private:
    Run cli(const QStringList& arguments);

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_db;
};

void E2eProgrammingTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    CardDatabase database(m_dir->filePath(QStringLiteral("cards.K5T")));
    Card& card = database.cards[kRow - 1];
    card = test::sampleCard(4242, QStringLiteral("E2E-1"));
    card.firmwareVersion = 2;
    card.progId = kOldProgId;
    card.programmedAt = 0;
    test::RecordingMessageSink messages;
    QVERIFY(database.save(messages));
    m_db = database.databaseFileName;
}

Run E2eProgrammingTest::cli(const QStringList& arguments)
{
    QProcess process;
    process.start(kCli, QStringList{QStringLiteral("--db"), m_db} + arguments);
    Run run;
    if (!process.waitForFinished(60000))
        return run;
    run.exitCode = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

void E2eProgrammingTest::programThenReadBack()
{
    const QString written = m_dir->filePath(QStringLiteral("written.bin"));
    Emulator emulator({QStringLiteral("--save"), written, QStringLiteral("--quiet")});
    QVERIFY(!emulator.port().isEmpty());

    const Run program = cli({QStringLiteral("program"), QString::number(kRow),
                             QStringLiteral("--port"), emulator.port()});
    QCOMPARE(program.exitCode, 0);
    QVERIFY2(program.out.startsWith(QStringLiteral("Программирование произведено успешно!")),
             qPrintable(program.out + program.err));
    const QByteArray image = fileBytes(written);
    QCOMPARE(image.size(), 387);

    const QString record = m_dir->filePath(QStringLiteral("record.bin"));
    const Run read = cli({QStringLiteral("read"), QStringLiteral("--port"), emulator.port(),
                          QStringLiteral("--out"), record, QStringLiteral("--json")});
    QCOMPARE(read.exitCode, 0);
    QCOMPARE(read.out.section(QLatin1Char('\n'), 0, 0), QStringLiteral("version 1.4.0"));
    QVERIFY(read.out.contains(QStringLiteral("\"cardNumber\": \"E2E-1\"")));
    QCOMPARE(fileBytes(record), image);

    CardDatabase database(m_db);
    database.load();
    const Card* card = database.cardInRow(kRow);
    QVERIFY(card);
    const auto imageCrc = static_cast<std::uint16_t>(static_cast<std::uint8_t>(image[385])
                                                     | static_cast<std::uint8_t>(image[386]) << 8);
    QCOMPARE(card->progId, imageCrc);
    QCOMPARE(card->prevProgId, kOldProgId);
    QVERIFY(card->programmedAt > 0);
    QCOMPARE(emulator.stop(), 0);
}

void E2eProgrammingTest::failedProgrammingLeavesTheDatabaseUntouched_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("reason");
    QTest::newRow("device refuses a frame")
        << QStringLiteral("error-during-write")
        << QStringLiteral("УОО вернул ошибку при программировании");
    QTest::newRow("port vanishes mid-transfer")
        << QStringLiteral("vanish-during-write")
        << QStringLiteral("Ошибка при обращении к устройству FTDI.");
}

void E2eProgrammingTest::failedProgrammingLeavesTheDatabaseUntouched()
{
    QFETCH(QString, fault);
    QFETCH(QString, reason);
    Emulator emulator({QStringLiteral("--fault"), fault, QStringLiteral("--quiet")});
    QVERIFY(!emulator.port().isEmpty());
    const QByteArray before = fileBytes(m_db);

    const Run program = cli({QStringLiteral("program"), QString::number(kRow),
                             QStringLiteral("--port"), emulator.port()});
    QCOMPARE(program.exitCode, 1);
    QCOMPARE(program.err.trimmed(),
             (QStringLiteral("Программирование НЕ проведено!\n\nПричина:\n") + reason));
    QCOMPARE(fileBytes(m_db), before);
}

void E2eProgrammingTest::interruptStopsTheSequence()
{
    Emulator emulator({QStringLiteral("--fault"), QStringLiteral("silent-on-knock")});
    QVERIFY(!emulator.port().isEmpty());
    const QByteArray before = fileBytes(m_db);

    QProcess program;
    program.start(kCli, {QStringLiteral("--db"), m_db, QStringLiteral("program"),
                         QString::number(kRow), QStringLiteral("--port"), emulator.port()});
    QVERIFY(program.waitForStarted(5000));
    QVERIFY(emulator.waitForRequest("<- PROG_K5T"));
    program.terminate();
    QVERIFY(program.waitForFinished(5000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 130);
    QVERIFY(QString::fromUtf8(program.readAllStandardError())
                .startsWith(QStringLiteral("Программирование ОСТАНОВЛЕНО!")));
    QCOMPARE(fileBytes(m_db), before);
}

QTEST_GUILESS_MAIN(E2eProgrammingTest)
#include "tst_e2e_programming.moc"
