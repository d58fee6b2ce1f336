/*
 * Runs the program and read commands of k5t-cli as separate processes against an emulated device,
 * and checks exit codes, messages and files. Each test starts from a new database with one card
 * whose programming fields are known. A successful run is followed from the card to the image the
 * emulator saved, to the record read back, and to the database as reloaded from disk. The failing
 * runs compare the database file's bytes before and after, since a card may be recorded as
 * programmed only when the whole command succeeded.
 */
#include "../data/CardFixtures.h"
#include "EmulatorProcess.h"
#include "common/FileSizeLimit.h"
#include "common/RecordingMessageSink.h"
#include "data/CardDatabase.h"
#include "data/Crc16.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace k5t;

namespace {

using test::Emulator;
using Run = test::CliRun;

constexpr int kRow = 3;
// Put on the card before the run, so that a successful programming can be seen to move it to
// prevProgId.
constexpr std::uint16_t kOldProgId = 0x1234;

// A file that cannot be opened reads as empty, so a missing image fails the 387-byte size checks
// instead of needing a check of its own.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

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
    void cardTheFileCannotRecordIsToldPlainly();
    void aPortThatDoesNotOpenIsNamedWithTheReason_data();
    void aPortThatDoesNotOpenIsNamedWithTheReason();
    void theDeviceTellsAVersionOfItsGeneration_data();
    void theDeviceTellsAVersionOfItsGeneration();

private:
    Run cli(const QStringList& arguments);

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_db;
};

// Gives each test and each data row its own directory and database, as programming rewrites the
// file and a later test must not start from that result.
void E2eProgrammingTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    CardDatabase database(m_dir->filePath(QStringLiteral("cards.K5T")));
    // A reference into the database, so the assignments below change the card that save() writes
    // and not a copy.
    Card& card = *database.cardInSlot(slotOfRow(kRow));
    card = test::sampleCard(4242, QStringLiteral("E2E-1"));
    // Version 2 selects the newest layout, which is why the tests expect an image of 387 bytes.
    card.firmwareVersion = 2;
    card.progId = kOldProgId;
    // Starts at zero so that any later time shows the programming was recorded.
    card.programmedAt = 0;
    test::RecordingMessageSink messages;
    QVERIFY(database.save(messages));
    m_db = database.databaseFileName;
}

// Puts the test's database in front of the command's own arguments, so no run falls back on
// another database.
Run E2eProgrammingTest::cli(const QStringList& arguments)
{
    return test::runCli(QStringList{QStringLiteral("--db"), m_db} + arguments);
}

void E2eProgrammingTest::programThenReadBack()
{
    const QString written = m_dir->filePath(QStringLiteral("written.bin"));
    // The emulator writes the image it received to this file, which gives the test the device's
    // side to compare with what is read back.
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
    // The same read gives two results: the raw record goes to the file and the decoded fields go
    // to standard output as JSON.
    const Run read = cli({QStringLiteral("read"), QStringLiteral("--port"), emulator.port(),
                          QStringLiteral("--out"), record, QStringLiteral("--json")});
    QCOMPARE(read.exitCode, 0);
    QJsonParseError parsed{};
    const QJsonObject json = QJsonDocument::fromJson(read.out.toUtf8(), &parsed).object();
    QCOMPARE(parsed.error, QJsonParseError::NoError);
    QCOMPARE(json.value(QStringLiteral("version")).toString(), QStringLiteral("20.14.0"));
    QCOMPARE(json.value(QStringLiteral("cardNumber")).toString(), QStringLiteral("E2E-1"));
    // What a device keeps is fixed by its image: a field the card gains never shows here.
    QStringList expectedKeys =
        QStringLiteral(
            "imageHeader deviceCode simPin1 simPin2 serverAddress1 serverAddress2 "
            "serverPort1 serverPort2 apn1 apn2 apnLogin1 apnLogin2 apnPassword1 "
            "apnPassword2 loopType loopPartition outputProfile entryDelay optionFlags "
            "smsFlags smsNumber1 smsNumber2 smsObjectName updateServerAddress "
            "paramsServerPort updateServerPort reserveAddress1 reservePort1 reserveAddress2 "
            "reservePort2 reserveFlags cardNumber progId firmwareVersion programmedStamp "
            "keyCodes version")
            .split(QLatin1Char(' '));
    QStringList keys = json.keys();
    keys.sort();
    expectedKeys.sort();
    // With both lists sorted, the order of the fields does not matter, but the set must match
    // exactly: an added field fails just as a missing one does.
    QCOMPARE(keys, expectedKeys);
    // The newest layout needs no conversion on reading, so the record equals the written image
    // down to its CRC.
    QCOMPARE(fileBytes(record), image);

    // Loaded afresh from disk, because the change was made by another process and the file is the
    // only place to see it.
    CardDatabase database(m_db);
    database.load();
    const Card* card = database.cardInRow(kRow);
    QVERIFY(card);
    // QByteArray holds plain char, which may be signed: 0x9C would become -100 and set the upper
    // bits, hence the casts before joining. The low byte comes first, so 0x34 and 0x12 give
    // 0x1234.
    const auto imageCrc = static_cast<std::uint16_t>(static_cast<std::uint8_t>(image[385])
                                                     | static_cast<std::uint8_t>(image[386]) << 8);
    // A programmed card is identified by the CRC of the image it produced, and the id it had
    // before moves to prevProgId.
    QCOMPARE(std::uint16_t{card->progId}, imageCrc);
    QCOMPARE(std::uint16_t{card->prevProgId}, kOldProgId);
    QVERIFY(card->programmedAt > 0);
    // Zero means the emulator ended by itself after being asked to; a crash or a timeout would
    // give a different result.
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

// Both faults strike once the transfer has begun, so the card may be partly on the device while
// the file must stay byte for byte the same.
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
    // The whole error text is compared, so an extra line from a lower layer would fail the test as
    // well.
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
    program.start(test::kCli, {QStringLiteral("--db"), m_db, QStringLiteral("program"),
                               QString::number(kRow), QStringLiteral("--port"), emulator.port()});
    QVERIFY(program.waitForStarted(5000));
    // Waits until the device has logged the request, so the signal arrives while the sequence is
    // running. Sent earlier, it might hit the program during its start.
    QVERIFY(emulator.waitForRequest("<- PROG_K5T"));
    program.terminate();
    QVERIFY(program.waitForFinished(5000));
    // The program has to catch the signal and leave on its own; death by the signal itself would
    // show as CrashExit with no message.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 130);
    QVERIFY(QString::fromUtf8(program.readAllStandardError())
                .startsWith(QStringLiteral("Программирование ОСТАНОВЛЕНО!")));
    QCOMPARE(fileBytes(m_db), before);
}

// The device takes the card, the disk is full: no success is printed, the exit code says the
// command failed, and the installer reads that the device holds the card the file does not record.
void E2eProgrammingTest::cardTheFileCannotRecordIsToldPlainly()
{
    const QString written = m_dir->filePath(QStringLiteral("written.bin"));
    Emulator emulator({QStringLiteral("--save"), written, QStringLiteral("--quiet")});
    QVERIFY(!emulator.port().isEmpty());
    const QByteArray before = fileBytes(m_db);

    QProcess program;
    // The modifier runs in the child process before k5t-cli starts, so the limit binds that
    // process alone. The emulator was started without it and can still save its image.
    program.setChildProcessModifier(test::limitFileSizeInChild);
    program.start(test::kCli, {QStringLiteral("--db"), m_db, QStringLiteral("program"),
                               QString::number(kRow), QStringLiteral("--port"), emulator.port()});
    QVERIFY(program.waitForFinished(60000));
    const QString err = QString::fromUtf8(program.readAllStandardError());
    QCOMPARE(program.exitCode(), 1);
    // Standard output must stay empty: a script reading it must not find a success line for a run
    // whose result was not recorded.
    QCOMPARE(QString::fromUtf8(program.readAllStandardOutput()), QString());
    QVERIFY2(err.contains(QStringLiteral("Ошибка: Ошибка записи на диск\n")), qPrintable(err));
    // This advice has to be the last thing printed, after the disk error, so that the installer is
    // left with what to do next.
    QVERIFY2(err.endsWith(QStringLiteral(
                 "УОО запрограммирован, но база карточек НЕ ЗАПИСАНА на диск: в файле базы эта "
                 "карточка не отмечена как запрограммированная.\n\nОсвободите место на диске "
                 "или проверьте права на запись в папку базы, затем запрограммируйте УОО этой "
                 "карточкой ещё раз, чтобы база и УОО совпадали.\n")),
             qPrintable(err));
    // Together these two checks show the mismatch the message describes: the device holds the full
    // image and the database file is unchanged.
    QCOMPARE(fileBytes(written).size(), 387);
    QCOMPARE(fileBytes(m_db), before);
}

void E2eProgrammingTest::aPortThatDoesNotOpenIsNamedWithTheReason_data()
{
    QTest::addColumn<QStringList>("command");
    QTest::newRow("program") << QStringList{QStringLiteral("program"), QString::number(kRow)};
    QTest::newRow("read") << QStringList{QStringLiteral("read")};
}

void E2eProgrammingTest::aPortThatDoesNotOpenIsNamedWithTheReason()
{
    QFETCH(QStringList, command);
    // Nothing creates this name in the new directory, so opening it fails on any machine.
    const QString port = m_dir->filePath(QStringLiteral("ttyGone"));
    const Run run = cli(command + QStringList{QStringLiteral("--port"), port});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(QStringLiteral("Порт %1 не открывается: ").arg(port)),
             qPrintable(run.err));
    // When a port was named, the reason must concern that port; the general message about a
    // missing cable would point the installer elsewhere.
    QVERIFY2(!run.err.contains(QStringLiteral("Кабель FTDI не найден.")), qPrintable(run.err));
}

void E2eProgrammingTest::theDeviceTellsAVersionOfItsGeneration_data()
{
    QTest::addColumn<int>("generation");
    QTest::addColumn<QString>("version");
    QTest::newRow("before 20.10") << 0 << QStringLiteral("20.8.0");
    QTest::newRow("20.10 to 20.13") << 1 << QStringLiteral("20.12.0");
    QTest::newRow("20.14 on") << 2 << QStringLiteral("20.14.0");
}

// The read needs no programming first: the emulator answers with an image of the generation it was
// started with, and both the version text and the number must follow from it.
void E2eProgrammingTest::theDeviceTellsAVersionOfItsGeneration()
{
    QFETCH(int, generation);
    QFETCH(QString, version);
    Emulator emulator(
        {QStringLiteral("--generation"), QString::number(generation), QStringLiteral("--quiet")});
    const Run read =
        cli({QStringLiteral("read"), QStringLiteral("--port"), emulator.port(), "--json"});
    QCOMPARE(read.exitCode, 0);
    const QJsonObject json = QJsonDocument::fromJson(read.out.toUtf8()).object();
    QCOMPARE(json.value(QStringLiteral("version")).toString(), version);
    // The default of -1 matters for the first row: a missing field would otherwise read as 0 and
    // pass for generation 0.
    QCOMPARE(json.value(QStringLiteral("firmwareVersion")).toInt(-1), generation);
}

QTEST_GUILESS_MAIN(E2eProgrammingTest)
#include "tst_e2e_programming.moc"
