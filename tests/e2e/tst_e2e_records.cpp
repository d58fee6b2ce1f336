/*
 * Drives the command-line program as a separate process and judges it by exit code, printed text,
 * JSON and the files it leaves. A new temporary database holding one filled card is made before
 * each test function and each data row, and its path goes to every run, so commands affect one
 * another only through files on disk and through the emulated device. Inside the long scenario the
 * steps depend on those before them, since the expected history and backup counts include what
 * earlier commands added.
 */
#include "../data/CardFixtures.h"
#include "EmulatorProcess.h"
#include "common/RecordingMessageSink.h"
#include "data/CardDatabase.h"
#include "data/Text1251.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace k5t;
using test::CliRun;
using test::Emulator;

namespace {

// One-based list row, as typed on the command line; slotOfRow turns it into the index the database
// uses. The history checks and the data rows spell it out as 3, so they change together with it.
constexpr int kRow = 3;
constexpr std::uint32_t kDeviceCode = 4242;

// Empty parts are dropped so the newline that ends the output adds no entry: "a\nb\n" gives two
// lines.
QStringList lines(const QString& out)
{
    return out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

}  // namespace

// The installer's safety net through k5t-cli against k5t-emulator: each job lands in the journal,
// the diff shows what the next write changes, a read-back matches its card, and a backup from
// before a change brings it back.
class E2eRecordsTest : public QObject {
    Q_OBJECT

private:
    // Replaced before each test, which deletes the previous directory with its database.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_db;

    CliRun cli(const QStringList& arguments)
    {
        return test::runCli(QStringList{QStringLiteral("--db"), m_db} + arguments);
    }

    // Edits the card through the data classes instead of a command, so the change adds nothing to
    // the history, which is later counted as exactly three entries.
    void changeApnInTheFile(const QString& apn)
    {
        CardDatabase database(m_db);
        QVERIFY(database.load().ok());
        setFieldText(database.cardInSlot(slotOfRow(kRow))->apn1, apn);
        test::RecordingMessageSink messages;
        QVERIFY(database.save(messages));
    }

private slots:
    // QTest calls this before each test function and again before each data row, so no test sees
    // another's journal or backups.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        CardDatabase database(m_dir->filePath(QStringLiteral("cards.K5T")));
        *database.cardInSlot(slotOfRow(kRow)) =
            test::sampleCard(kDeviceCode, QStringLiteral("E2E-1"));
        test::RecordingMessageSink messages;
        QVERIFY(database.save(messages));
        // The path is copied out here because the database object ends with this function, while
        // the commands still need the file name.
        m_db = database.databaseFileName;
    }

    void programChangeCompareProgramReadRestore()
    {
        Emulator emulator({QStringLiteral("--quiet")});
        QVERIFY(!emulator.port().isEmpty());
        // Appended only to the commands that talk to the device; diff, history, backups, restore
        // and show run without it and work from files alone.
        const QStringList port{QStringLiteral("--port"), emulator.port()};
        const QString row = QString::number(kRow);

        // This write gives --last-written its side of the comparison; a diff before any successful
        // write ends with exit code 2.
        const CliRun first = cli(QStringList{QStringLiteral("program"), row} + port);
        QCOMPARE(first.exitCode, 0);
        const QString lastWritten = QStringLiteral("--last-written");
        const CliRun noChange = cli({QStringLiteral("diff"), row, lastWritten});
        QCOMPARE(noChange.exitCode, 0);
        QCOMPARE(noChange.out.trimmed(), QStringLiteral("differences 0"));

        changeApnInTheFile(QStringLiteral("apn.changed"));
        // Exit code 1 here means that differences were found, not that the command failed. The
        // line reads label, value in the card, value last written, separated by tabs.
        const CliRun changed = cli({QStringLiteral("diff"), row, lastWritten});
        QCOMPARE(changed.exitCode, 1);
        QCOMPARE(lines(changed.out),
                 (QStringList{QStringLiteral("Точка доступа 1\tapn.changed\tinternet.mts.ru"),
                              QStringLiteral("differences 1")}));
        // The JSON form names the field by its identifier, apn1, where the text form shows its
        // label; the exit code stays 1.
        const CliRun changedJson =
            cli({QStringLiteral("diff"), row, lastWritten, QStringLiteral("--json")});
        QCOMPARE(changedJson.exitCode, 1);
        const QJsonArray differences = QJsonDocument::fromJson(changedJson.out.toUtf8())
                                           .object()
                                           .value(QStringLiteral("differences"))
                                           .toArray();
        QCOMPARE(differences.size(), 1);
        QCOMPARE(differences[0].toObject().value(QStringLiteral("field")).toString(),
                 QStringLiteral("apn1"));
        QCOMPARE(differences[0].toObject().value(QStringLiteral("device")).toString(),
                 QStringLiteral("internet.mts.ru"));

        // Writing again brings the device level with the edited card. Without this the read-back
        // below would still hold the old access point and the diff would not be empty.
        QCOMPARE(cli(QStringList{QStringLiteral("program"), row} + port).exitCode, 0);
        const QString record = m_dir->filePath(QStringLiteral("record.bin"));
        QCOMPARE(cli(QStringList{QStringLiteral("read"), QStringLiteral("--out"), record} + port)
                     .exitCode,
                 0);
        const CliRun matches =
            cli({QStringLiteral("diff"), row, QStringLiteral("--image"), record});
        QCOMPARE(matches.exitCode, 0);
        QCOMPARE(matches.out.trimmed(), QStringLiteral("differences 0"));

        // The history: both writes and the read, newest first.
        const CliRun history = cli({QStringLiteral("history"), row});
        QCOMPARE(history.exitCode, 0);
        // Entry 0 is the read, entry 1 the second write and entry 2 the first write.
        const QStringList entries = lines(history.out);
        QCOMPARE(entries.size(), 3);
        // Six tab-separated parts: time, operation, row, card number, outcome and image ID. mid(1,
        // 4) takes the middle four, leaving the time and the ID to checks of their own.
        const QStringList read = entries[0].split(QLatin1Char('\t'));
        QCOMPARE(read.size(), 6);
        // The read command was given no row, yet its entry carries row 3 and the card number.
        QCOMPARE(read.mid(1, 4), (QStringList{"read", row, "E2E-1", "ok"}));
        QVERIFY(entries[1].contains(QStringLiteral("\tprogram\t3\tE2E-1\tok\t")));
        QVERIFY(entries[2].contains(QStringLiteral("\tprogram\t3\tE2E-1\tok\t")));
        QCOMPARE(read[5], entries[1].split(QLatin1Char('\t'))[5]);  // the same image ID
        QVERIFY(QDateTime::fromString(read[0], Qt::ISODate).isValid());

        const CliRun json = cli({QStringLiteral("history"), QStringLiteral("--json")});
        const QJsonArray array = QJsonDocument::fromJson(json.out.toUtf8()).array();
        QCOMPARE(array.size(), 3);
        const QJsonObject newest = array[0].toObject();
        QCOMPARE(newest[QStringLiteral("operation")].toString(), QStringLiteral("read"));
        QCOMPARE(newest[QStringLiteral("deviceCode")].toInteger(), qint64{kDeviceCode});
        QCOMPARE(newest[QStringLiteral("firmwareVersion")].toString(), QStringLiteral("20.14.0"));
        QCOMPARE(newest[QStringLiteral("cable")].toString(), emulator.port());
        // The image is written as text with two characters for each of its 387 bytes, 774 in all.
        QCOMPARE(newest[QStringLiteral("image")].toString().size(), 2 * 387);
        QCOMPARE(newest[QStringLiteral("objectName")].toString(), QStringLiteral("Магазин «Ёлка»"));

        // The first run backed up the file from before the change; restoring it brings it back.
        const CliRun backups = cli({QStringLiteral("backups")});
        QCOMPARE(backups.exitCode, 0);
        const QStringList listed = lines(backups.out);
        QCOMPARE(listed.size(), 2);
        // Backups are listed newest first, so the last line is the oldest. Its first part is the
        // name that restore takes as it stands.
        const QStringList oldest = listed.last().split(QLatin1Char('\t'));
        QCOMPARE(oldest.size(), 3);
        QCOMPARE(oldest[2], QStringLiteral("1"));
        QVERIFY(QDateTime::fromString(oldest[1], Qt::ISODate).isValid());
        const CliRun restore = cli({QStringLiteral("restore"), oldest[0]});
        QCOMPARE(restore.exitCode, 0);
        QCOMPARE(restore.out.trimmed(), QStringLiteral("restored ") + oldest[0]);
        const CliRun show = cli({QStringLiteral("show"), row});
        QVERIFY(show.out.contains(QStringLiteral("\"apn1\": \"internet.mts.ru\"")));
        QCOMPARE(lines(cli({QStringLiteral("backups")}).out).size(), 3);  // the restore's own copy
    }

    void everyOutcomeIsJournalled()
    {
        const QString row = QString::number(kRow);
        {
            Emulator failing({QStringLiteral("--fault"), QStringLiteral("error-during-write"),
                              QStringLiteral("--quiet")});
            QCOMPARE(cli({QStringLiteral("program"), row, QStringLiteral("--port"), failing.port()})
                         .exitCode,
                     1);
        }
        {
            Emulator silent({QStringLiteral("--fault"), QStringLiteral("silent-on-knock")});
            // Started directly because cli hands back a finished run, and this one has to be
            // interrupted while it waits for an answer that never comes.
            QProcess reading;
            reading.start(test::kCli, {QStringLiteral("--db"), m_db, QStringLiteral("read"),
                                       QStringLiteral("--port"), silent.port()});
            // Waits until the knock has arrived, so the read is surely under way when it is told
            // to end.
            QVERIFY(silent.waitForRequest("<- PROG_K5T"));
            reading.terminate();
            QVERIFY(reading.waitForFinished(5000));
            // The program handles the request to end and leaves with 130 itself, which gives it
            // the chance to write the journal entry checked below.
            QCOMPARE(reading.exitCode(), 130);
        }
        const QJsonArray array =
            QJsonDocument::fromJson(
                cli({QStringLiteral("history"), QStringLiteral("--json")}).out.toUtf8())
                .array();
        QCOMPARE(array.size(), 2);
        const QJsonObject stopped = array[0].toObject();
        QCOMPARE(stopped[QStringLiteral("operation")].toString(), QStringLiteral("read"));
        QCOMPARE(stopped[QStringLiteral("outcome")].toString(), QStringLiteral("stopped"));
        QCOMPARE(stopped[QStringLiteral("reason")].toString(),
                 QStringLiteral("Считывание ОСТАНОВЛЕНО!"));
        // The device never answered, so the read belongs to no row. isNull is false for a missing
        // key, so the key must be present and hold null.
        QVERIFY(stopped[QStringLiteral("row")].isNull());
        const QJsonObject failed = array[1].toObject();
        QCOMPARE(failed[QStringLiteral("operation")].toString(), QStringLiteral("program"));
        QCOMPARE(failed[QStringLiteral("outcome")].toString(), QStringLiteral("failed"));
        QCOMPARE(failed[QStringLiteral("reason")].toString(),
                 QStringLiteral("УОО вернул ошибку при программировании"));
        QCOMPARE(failed[QStringLiteral("row")].toInt(), kRow);
        // A failed write still records the whole image.
        QCOMPARE(failed[QStringLiteral("image")].toString().size(), 2 * 387);
        // The failed write does not count as last written, so there is nothing to compare with: 2,
        // as against 1 for differences found.
        QCOMPARE(cli({QStringLiteral("diff"), row, QStringLiteral("--last-written")}).exitCode, 2);
    }

    void badInputIsRefused_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("error");
        // The bare name stands in for the database path: QTest runs this data function before init
        // has made the file for the row. The test swaps in the real path.
        QTest::newRow("diff of a file that is no image")
            << QStringList{"diff", "3", "--image", "cards.K5T"} << 2
            << QStringLiteral("Получены неверные данные от УОО.");
        QTest::newRow("diff with both sides")
            << QStringList{"diff", "3", "--image", "x", "--last-written"} << 2
            << QStringLiteral("diff СТРОКА");
        QTest::newRow("restore of a path")
            << QStringList{"restore", "../cards.K5T"} << 1 << QStringLiteral("нет в папке");
        // One past the last valid row, 9000.
        QTest::newRow("history of a row out of range")
            << QStringList{"history", "9001"} << 2 << QStringLiteral("от 1 до 9000");
    }
    void badInputIsRefused()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, error);
        // contains compares whole list elements, so the "../cards.K5T" of the restore row is left
        // as it is.
        if (arguments.contains(QStringLiteral("cards.K5T")))
            arguments.replace(arguments.indexOf(QStringLiteral("cards.K5T")), m_db);
        const CliRun run = cli(arguments);
        QCOMPARE(run.exitCode, exitCode);
        QVERIFY2(run.err.contains(error), qPrintable(run.err));
    }
};

QTEST_GUILESS_MAIN(E2eRecordsTest)
#include "tst_e2e_records.moc"
