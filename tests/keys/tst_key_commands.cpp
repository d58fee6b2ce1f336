/*
 * Saves a card database with known keys, runs the command-line program on that file in a separate
 * process and compares its output and exit codes with those expected. The file is all that passes
 * the keys to the program, so the save has to succeed before the first run.
 */
#include "KeyFixtures.h"
#include "RecordingMessageSink.h"

#include "data/CardDatabase.h"
#include "data/DayDate.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace k5t;
using namespace k5t::test;

namespace {

struct CliRun {
    int exitCode = -1;
    QString out;
    QString err;
};

CliRun runCli(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral(K5T_BIN_DIR "/k5t-cli"), arguments);
    // Gives a program that hangs 60 s, so the test fails instead of waiting for ever.
    if (!process.waitForFinished(60'000))
        process.kill();
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

}  // namespace

class TestKeyCommands : public QObject {
    Q_OBJECT

private slots:
    void keysPrintsTheSixEntriesAsTheTableShowsThem()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("ProgInfo_20.K5T"));
        CardDatabase database(file);
        // Slot 2 is the card the command line calls 3: slots count from 0, card numbers from 1.
        Card& card = *database.cardInSlot(2);
        card.changedAt = 45000.5;
        card.keys[0] = installedKey(1, {0x4d, 0x78, 0x2c, 0x51, 0x01, 0x00}, 45359.6);
        card.keys[3] = installedKey(17, {0xff, 0xff, 0xff, 0xff, 0xff, 0xff}, 45360.25);
        card.keys[4] = installedKey(5, {1, 1, 1, 1, 1, 1});
        // State 2 prints as free and without its subscriber, yet with a date, while the untouched
        // entries print --- there.
        card.keys[4].state = 2;
        RecordingMessageSink sink;
        QVERIFY(database.save(sink));

        const CliRun run =
            runCli({QStringLiteral("--db"), file, QStringLiteral("keys"), QStringLiteral("3")});
        QCOMPARE(run.exitCode, 0);
        const QStringList expected{
            QStringLiteral("1\tАбонент 1 (Ответственный)\tУстановлен (00 01 51 2c 78 4d )\t")
                + dayDateText(45359.6),
            QStringLiteral("2\t\tСвободно\t---"),
            QStringLiteral("3\t\tСвободно\t---"),
            QStringLiteral("4\tАбонент 17\tУстановлен (ff ff ff ff ff ff )\t")
                + dayDateText(45360.25),
            QStringLiteral("5\t\tСвободно\t") + dayDateText(45000.5),
            QStringLiteral("6\t\tСвободно\t---"),
        };
        QCOMPARE(run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts), expected);

        // Card 4 is slot 3, which the test did not fill: exit code 1. Leaving the card number out
        // gives 2.
        QCOMPARE(runCli({QStringLiteral("--db"), file, QStringLiteral("keys"), QStringLiteral("4")})
                     .exitCode,
                 1);
        QCOMPARE(runCli({QStringLiteral("--db"), file, QStringLiteral("keys")}).exitCode, 2);
    }
};

QTEST_GUILESS_MAIN(TestKeyCommands)
#include "tst_key_commands.moc"
