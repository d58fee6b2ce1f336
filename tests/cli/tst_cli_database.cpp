/*
 * Runs the k5t-cli program as a separate process and checks its exit code, its two output streams
 * and the files it leaves. initTestCase() writes one base with cards in rows 1 and 5, and the
 * later tests read it through cli(), which puts --db before the command. The image test feeds the
 * file it made back into decode. The garbage tests bring a base of their own, since they compare
 * its bytes and its folder after the run.
 */
#include "../data/CardFixtures.h"
#include "common/RecordingMessageSink.h"
#include "data/CardDatabase.h"
#include "data/Crc16.h"
#include "platform/FtdiPortListing.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace k5t;

namespace {

// The exit code starts at -1, which no test expects. cli() returns this untouched value when the
// program does not finish, so the first comparison fails.
struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

}  // namespace

// k5t-cli as a script uses it, against a database generated here.
class CliDatabaseTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Slots count from 0 and the program's rows from 1: slot 0 is row 1 and slot 4 is row 5.
        // The rows between stay empty for the tests that need an empty one.
        CardDatabase database(m_dir.filePath(QStringLiteral("cards.K5T")));
        *database.cardInSlot(0) = test::sampleCard(1001, QStringLiteral("A-1"));
        *database.cardInSlot(4) = test::sampleCard(1005, QStringLiteral("A-5"));
        // The stamp counts days from 30 December 1899, with the time as a fraction: 45000 is 15
        // March 2023 and .75 of a day is 18:00, the value the show test expects. The card in row 1
        // gets no stamp here, which the list test uses for its empty last column.
        database.cardInSlot(4)->programmedAt = 45000.75;
        database.cardInSlot(4)->firmwareVersion = 0;
        test::RecordingMessageSink messages;
        QVERIFY(database.save(messages));
        m_db = database.databaseFileName;
    }

    // The parser's own words too, whatever language the system speaks.
    void helpIsRussian()
    {
        QProcess process;
        // The system's environment is copied and only the language changed, so the program still
        // finds its libraries. LC_ALL overrides LANG and the other LC_ variables, so a language
        // set on the machine cannot decide the result.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LANG"), QStringLiteral("C"));
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
        process.setProcessEnvironment(environment);
        // K5T_BIN_DIR must be a string literal set by the build, as it is joined to the program
        // name at compile time. The process is started directly because cli() has no way to pass
        // an environment.
        process.start(QStringLiteral(K5T_BIN_DIR "/k5t-cli"), {QStringLiteral("--help")});
        QVERIFY(process.waitForFinished(10000));
        QCOMPARE(process.exitCode(), 0);
        const QString help = QString::fromUtf8(process.readAllStandardOutput());
        QVERIFY(help.contains(QStringLiteral("Команды:")));
        // Each of these would be a piece of the command line parser's standard text left
        // untranslated.
        for (const char* english : {"Usage:", "Options:", "Arguments:", "Displays help"})
            QVERIFY2(!help.contains(QLatin1String(english)), qPrintable(help));
    }

    void listShowsOneLinePerCard()
    {
        const Run run = cli({QStringLiteral("list")});
        QCOMPARE(run.exitCode, 0);
        const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Only the two filled rows are listed. The empty part after the last line break has been
        // dropped by the split, so it does not count as a third line.
        QCOMPARE(lines.size(), 2);
        // This split keeps empty parts, unlike the one by lines. A card that was never programmed
        // therefore still gives six columns, with the last one empty.
        const QStringList first = lines[0].split(QLatin1Char('\t'));
        QCOMPARE(first.size(), 6);
        QCOMPARE(first.mid(0, 4), (QStringList{"1", "1001", "A-1", "Магазин «Ёлка»"}));
        QVERIFY(!first[4].isEmpty());
        QVERIFY(first[5].isEmpty());  // never programmed
        QVERIFY(lines[1].startsWith(QStringLiteral("5\t1005\tA-5\t")));
        QVERIFY(!lines[1].split(QLatin1Char('\t'))[5].isEmpty());
    }

    void showPrintsTheCardAsJson()
    {
        const Run run = cli({QStringLiteral("show"), QStringLiteral("5")});
        QCOMPARE(run.exitCode, 0);
        const QJsonObject card = QJsonDocument::fromJson(run.out.toUtf8()).object();
        QCOMPARE(card[QStringLiteral("deviceCode")].toInt(), 1005);
        QCOMPARE(card[QStringLiteral("objectName")].toString(), QStringLiteral("Магазин «Ёлка»"));
        QCOMPARE(card[QStringLiteral("loopType")].toArray(), (QJsonArray{1, 5}));
        QCOMPARE(card[QStringLiteral("changedAt")].toString(),
                 QStringLiteral("2024-05-06T12:30:15"));
        QCOMPARE(card[QStringLiteral("programmedAt")].toString(),
                 QStringLiteral("2023-03-15T18:00:00"));
        const QJsonArray keys = card[QStringLiteral("keys")].toArray();
        QCOMPARE(keys.size(), 6);
        QCOMPARE(keys[0].toObject()[QStringLiteral("code")].toString(),
                 QStringLiteral("151413121110"));
        QVERIFY(keys[0].toObject()[QStringLiteral("entered")].isNull());
    }

    void imageThenDecodeRoundTrips()
    {
        const QString image = m_dir.filePath(QStringLiteral("row5.img"));
        const Run made =
            cli({QStringLiteral("image"), QStringLiteral("5"), QStringLiteral("--out"), image});
        QCOMPARE(made.exitCode, 0);
        QFile file(image);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QCOMPARE(bytes.size(), 301);
        // The checksum is taken over the first 299 of the 301 bytes; the last two are left out.
        const auto crc =
            crc16(std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()), 299));
        // The program prints the checksum as four upper-case hex digits with lower-case words
        // around it. toUpper() raises the words too, so they are put back: for a checksum of
        // 0x0ab3, "length 301 crc 0ab3" becomes "LENGTH 301 CRC 0AB3" and then "length 301 crc
        // 0AB3".
        QCOMPARE(made.out.trimmed(),
                 QStringLiteral("length 301 crc %1")
                     .arg(crc, 4, 16, QLatin1Char('0'))
                     .toUpper()
                     .replace(QStringLiteral("LENGTH"), QStringLiteral("length"))
                     .replace(QStringLiteral("CRC"), QStringLiteral("crc")));

        const QString record = m_dir.filePath(QStringLiteral("row5.rec"));
        const Run decoded = cli({QStringLiteral("decode"), image, QStringLiteral("--out"), record});
        QCOMPARE(decoded.exitCode, 0);
        QCOMPARE(decoded.out.trimmed(), QStringLiteral("generation 0"));
        QCOMPARE(QFileInfo(record).size(), 387);
    }

    void failuresHaveClearOutcomes_data()
    {
        // Exit code 1 means a well-formed command that could not be carried out, such as an empty
        // row or an unreadable image. Exit code 2 means the command itself was wrong. The error
        // column holds a fragment of the message, not the whole of it.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("error");
        QTest::newRow("empty row") << QStringList{"show", "2"} << 1 << "В строке 2 нет карточки.";
        QTest::newRow("row out of range") << QStringList{"show", "9001"} << 2 << "от 1 до 9000";
        QTest::newRow("row not a number")
            << QStringList{"image", "x", "--out", "f"} << 2 << "от 1 до 9000";
        // Row 1 does hold a card, so the missing --out is the one thing wrong with this command.
        QTest::newRow("image without --out") << QStringList{"image", "1"} << 2 << "--out";
        QTest::newRow("unknown command") << QStringList{"frobnicate"} << 2 << "frobnicate";
        QTest::newRow("no command") << QStringList{} << 2 << "Не указана команда";
        QTest::newRow("cables with an argument")
            << QStringList{"cables", "x"} << 2 << "cables не принимает аргументов.";
        QTest::newRow("garbage image")
            << QStringList{"decode", "GARBAGE"} << 1 << "Получены неверные данные от УОО.";
        QTest::newRow("missing image")
            << QStringList{"decode", "/nonexistent/x"} << 1 << "Не удалось открыть";
    }
    void failuresHaveClearOutcomes()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, error);
        // GARBAGE in a row stands for a file that is written only now. Its path replaces argument
        // 1, the place after the command name. The file has 387 bytes, the size of a decoded
        // record, not the 301 of an image.
        if (arguments.contains(QStringLiteral("GARBAGE"))) {
            QFile garbage(m_dir.filePath(QStringLiteral("garbage.img")));
            QVERIFY(garbage.open(QIODevice::WriteOnly));
            garbage.write(QByteArray(387, '\x42'));
            garbage.close();
            arguments.replace(1, garbage.fileName());
        }
        const Run run = cli(arguments);
        QCOMPARE(run.exitCode, exitCode);
        QVERIFY2(run.err.contains(error), qPrintable(run.err));
    }

    // The cables of this machine as its serial ports list them: a line each, serial number,
    // description and port, or the message that there is none.
    void cablesListsTheFtdiPorts()
    {
        const Run run = cli({QStringLiteral("cables")});
        QStringList expected;
        // The expected lines come from the same listing the program can be held to on this
        // machine, so the test works with or without a cable. The order is compared too, and the
        // set of cables must not change between the run and this call.
        for (const FtdiPort& port : listFtdiPorts())
            expected << QString::fromLatin1(port.serialNumber) + QLatin1Char('\t')
                            + port.description + QLatin1Char('\t') + port.portPath;
        if (expected.isEmpty()) {
            // Finding no cable counts as a failure: the message goes to the error stream and the
            // output stays empty, so a script reading the list gets no stray line.
            QCOMPARE(run.exitCode, 1);
            QCOMPARE(run.out, QString());
            QCOMPARE(run.err, QStringLiteral("Кабель FTDI не найден.\n"));
        } else {
            QCOMPARE(run.exitCode, 0);
            QCOMPARE(run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts), expected);
        }
    }

    // A file that is no card base: every command says so, none takes it for an empty base, and
    // the file stays as it was, with nothing beside it.
    void garbageDatabaseIsToldAndLeftAlone_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("error");
        QTest::newRow("list") << QStringList{"list"} << QString();
        QTest::newRow("show") << QStringList{"show", "1"} << "В строке 1 нет карточки.";
        QTest::newRow("image") << QStringList{"image", "1", "--out", "x.img"}
                               << "В строке 1 нет карточки.";
    }
    void garbageDatabaseIsToldAndLeftAlone()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, error);
        // The base gets a folder to itself so that the listing at the end can show a backup, lock
        // or temporary file left beside it.
        QTemporaryDir dir;
        const QString garbage = dir.filePath(QStringLiteral("cards.K5T"));
        QFile file(garbage);
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QByteArray bytes(5000, '\x42');
        file.write(bytes);
        file.close();

        const Run run = cli(arguments, garbage);
        QCOMPARE(run.exitCode, 1);
        // startsWith() also fixes the order: the unreadable base is told first, with its full path
        // on the second line, and the command's own message comes after it.
        QVERIFY2(run.err.startsWith(QStringLiteral("Не удалось прочитать файл базы карточек\n")
                                    + QFileInfo(garbage).absoluteFilePath()),
                 qPrintable(run.err));
        QVERIFY2(run.err.contains(error), qPrintable(run.err));
        QCOMPARE(run.out, QString());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), bytes);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"cards.K5T"});
    }

private:
    // Runs k5t-cli to its end and returns what it printed, read as UTF-8. An empty `database`
    // means the shared base. The working directory is the temporary one, so a relative output name
    // such as "f" never lands in the source tree.
    Run cli(const QStringList& arguments, const QString& database = {})
    {
        QProcess process;
        process.setWorkingDirectory(m_dir.path());
        process.start(
            QStringLiteral(K5T_BIN_DIR "/k5t-cli"),
            QStringList{QStringLiteral("--db"), database.isEmpty() ? m_db : database} + arguments);
        // This is false after 30 seconds and also when the program could not be started.
        if (!process.waitForFinished(30000))
            return {};
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }

    QTemporaryDir m_dir;
    QString m_db;
};

QTEST_GUILESS_MAIN(CliDatabaseTest)
#include "tst_cli_database.moc"
