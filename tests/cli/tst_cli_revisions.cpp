/*
 * Checks the history that k5t-cli reads and extends in a file base. Before each test, init() makes
 * a new folder and saveVersions() writes a fixed history through the database and a
 * RevisionKeeper: three revisions of row 3 and two of row 5. The tests then work through the
 * program alone, so they see what reached the file. The numbers they expect, such as revision 4
 * after a revert, follow from that history and change with it.
 */
#include "../data/CardFixtures.h"
#include "common/CliRun.h"
#include "common/RecordingMessageSink.h"
#include "data/CardDatabase.h"
#include "platform/Clock.h"
#include "records/RevisionKeeper.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace k5t;
using test::CliRun;

// revisions, revert and show's revision, on a file base whose saves kept revisions.
class CliRevisionsTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void revisionsListsEverySaveWithWhatChanged();
    void showPrintsTheRevision();
    void revertSavesTheOldVersionAsTheNewest();
    void revertBringsBackADeletedCard();
    void badRevisions_data();
    void badRevisions();

private:
    void saveVersions();
    CliRun cli(const QStringList& arguments)
    {
        return test::runCli(QStringList{QStringLiteral("--db"), m_db} + arguments, m_dir->path());
    }
    [[nodiscard]] QStringList lines(const QString& text) const
    {
        return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // A pointer, so that init() can replace the folder before each test; the old folder and its
    // base are removed with the old object. Reverts of one test are thus unseen by the next.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_db;
};

// Row 3 saved three times: created, renamed, its remark set; row 5 created and deleted.
void CliRevisionsTest::saveVersions()
{
    VirtualClock clock;
    CardDatabase database(m_db);
    RevisionKeeper keeper(database, clock, {});
    // The observer records the revisions, so it has to be in place before the first save, or the
    // history of row 3 would lack its creation.
    database.setWriteObserver(&keeper);
    test::RecordingMessageSink messages;
    Card card = test::sampleCard(3003, QStringLiteral("C-3"));
    card.programmedAt = 45001.25;
    card.progId = 0xBEEF;
    // Stores one version and saves it at once, so each version becomes a revision of its own, with
    // the clock a minute further on. `slot` counts from 0: slot 2 is row 3 and slot 4 is row 5.
    const auto save = [&](int slot, const Card& version) {
        clock.advanceMs(60000);
        database.store(slot, version);
        QVERIFY(database.save(messages));
    };
    save(2, card);
    setFieldText(card.objectName, QStringLiteral("Склад №2"));
    save(2, card);
    setFieldText(card.remark, QStringLiteral("ключи у охраны"));
    // The stamp and progId change in the third save, together with the remark, so that the revert
    // test can tell a kept stamp from one brought back with revision 1.
    card.programmedAt = 45002.5;  // programmed since
    card.progId = 0x1234;
    save(2, card);
    save(4, test::sampleCard(5005, QStringLiteral("E-5")));
    // The deletion is a revision too: row 5 ends with revision 1, the card, and revision 2, its
    // removal.
    database.clear(4);
    QVERIFY(database.save(messages));
}

void CliRevisionsTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_db = m_dir->filePath(QStringLiteral("cards.K5T"));
    saveVersions();
}

void CliRevisionsTest::revisionsListsEverySaveWithWhatChanged()
{
    const CliRun run = cli({QStringLiteral("revisions"), QStringLiteral("3")});
    QCOMPARE(run.exitCode, 0);
    const QStringList shown = lines(run.out);
    QCOMPARE(shown.size(), 3);
    // A line has four columns: number, time in UTC, who saved, and the names of the changed
    // fields. The oldest revision comes first.
    const QStringList first = shown[0].split(QLatin1Char('\t'));
    QCOMPARE(first.size(), 4);
    QCOMPARE(first[0], QStringLiteral("1"));
    QVERIFY(first[1].endsWith(QLatin1Char('Z')));
    QVERIFY(!first[2].isEmpty());
    // The first revision has no earlier one to differ from, so it names the card's fields at
    // large; one of them is enough to check.
    QVERIFY(first[3].contains(QLatin1String("deviceCode")));
    QCOMPARE(shown[1].split(QLatin1Char('\t'))[3], QStringLiteral("objectName"));
    QCOMPARE(shown[2].split(QLatin1Char('\t'))[3], QStringLiteral("remark,programmedAt,progId"));
    const QStringList deleted = lines(cli({QStringLiteral("revisions"), QStringLiteral("5")}).out);
    QCOMPARE(deleted.size(), 2);
    // A deletion shows a word in the place of the field names.
    QVERIFY(deleted[1].endsWith(QStringLiteral("\tудалена")));
    // A row that never held a card has no history: the output is empty.
    QCOMPARE(cli({QStringLiteral("revisions"), QStringLiteral("7")}).out, QString());
}

void CliRevisionsTest::showPrintsTheRevision()
{
    const CliRun run = cli({QStringLiteral("show"), QStringLiteral("3")});
    QCOMPARE(run.exitCode, 0);
    const QJsonObject json = QJsonDocument::fromJson(run.out.toUtf8()).object();
    QCOMPARE(json[QStringLiteral("revision")].toInt(), 3);
    QCOMPARE(json[QStringLiteral("remark")].toString(), QStringLiteral("ключи у охраны"));
}

// The old fields come back; the programming stamp stays that of the device's last programming.
void CliRevisionsTest::revertSavesTheOldVersionAsTheNewest()
{
    const CliRun run = cli({QStringLiteral("revert"), QStringLiteral("3"), QStringLiteral("1")});
    QCOMPARE(run.exitCode, 0);
    // The answer names both the revision taken and the one made from it. History is added to,
    // never cut back: revisions 1 to 3 stay and the old content becomes revision 4.
    QVERIFY2(run.out.contains(QStringLiteral("редакция 1")), qPrintable(run.out));
    QVERIFY2(run.out.contains(QStringLiteral("редакция 4")), qPrintable(run.out));
    const QJsonObject json =
        QJsonDocument::fromJson(cli({QStringLiteral("show"), QStringLiteral("3")}).out.toUtf8())
            .object();
    QCOMPARE(json[QStringLiteral("revision")].toInt(), 4);
    QCOMPARE(json[QStringLiteral("objectName")].toString(), QStringLiteral("Магазин «Ёлка»"));
    QCOMPARE(json[QStringLiteral("remark")].toString(), QString());
    // This is the value of revision 3, not the 0xBEEF that revision 1 holds. The time below is
    // that of revision 3 as well: 45002.5 days is 17 March 2023, 12:00.
    QCOMPARE(json[QStringLiteral("progId")].toInt(), 0x1234);
    QCOMPARE(json[QStringLiteral("programmedAt")].toString(),
             QStringLiteral("2023-03-17T12:00:00"));
    const QStringList shown = lines(cli({QStringLiteral("revisions"), QStringLiteral("3")}).out);
    QCOMPARE(shown.size(), 4);
    // The changes are counted against revision 3, the newest before the revert. The name and the
    // remark went back and changedAt was set anew, while programmedAt and progId are missing from
    // the list because they were kept.
    QCOMPARE(shown[3].split(QLatin1Char('\t'))[3], QStringLiteral("objectName,remark,changedAt"));
}

void CliRevisionsTest::revertBringsBackADeletedCard()
{
    // Shows first that the row is empty, so that the card found after the revert must come from
    // revision 1. Revision 2 is the deletion.
    QCOMPARE(cli({QStringLiteral("show"), QStringLiteral("5")}).exitCode, 1);
    QCOMPARE(cli({QStringLiteral("revert"), QStringLiteral("5"), QStringLiteral("1")}).exitCode, 0);
    const CliRun shown = cli({QStringLiteral("show"), QStringLiteral("5")});
    QCOMPARE(shown.exitCode, 0);
    QCOMPARE(QJsonDocument::fromJson(shown.out.toUtf8())[QStringLiteral("deviceCode")].toInt(),
             5005);
}

void CliRevisionsTest::badRevisions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("error");
    // Revision 9 is a valid number that row 3 does not have, so the exit code is 1. A word or 0 is
    // no revision number at all, as they count from 1, and gives 2.
    QTest::newRow("no such revision") << QStringList{"revert", "3", "9"} << 1 << "нет редакции 9";
    QTest::newRow("revision not a number")
        << QStringList{"revert", "3", "x"} << 2 << "Номер редакции";
    QTest::newRow("revision 0") << QStringList{"revert", "3", "0"} << 2 << "Номер редакции";
    QTest::newRow("row out of range") << QStringList{"revisions", "9001"} << 2 << "от 1 до 9000";
    QTest::newRow("revert without revision") << QStringList{"revert", "3"} << 2 << "revert";
}

void CliRevisionsTest::badRevisions()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, error);
    const CliRun run = cli(arguments);
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(run.err.contains(error), qPrintable(run.err));
}

QTEST_GUILESS_MAIN(CliRevisionsTest)
#include "tst_cli_revisions.moc"
