/*
 * Tests how k5t-cli set changes one card: which values it takes, which it refuses and how it deals
 * with a save made in between. Before each test, init() writes a base with row 3 at revision 2 and
 * row 4 at revision 1. The tests run the program through cli(), read the card back with shown(),
 * and compare fileBytes() from before and after to show that a refusal wrote nothing. With
 * --revision, a change is judged field by field against what was saved since that revision.
 */
#include "../data/CardFixtures.h"
#include "common/CliRun.h"
#include "common/RecordingMessageSink.h"
#include "data/CardDatabase.h"
#include "platform/Clock.h"
#include "records/RevisionKeeper.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace k5t;
using test::CliRun;

// k5t-cli set on a file base: fields by show's names, the editor's checks, the same save as the
// window (a revision kept), and --revision refusing a card that moved on.
class CliSetTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void setChangesFieldsThroughTheSave();
    void badChangesLeaveTheFileAlone_data();
    void badChangesLeaveTheFileAlone();
    void aStaleRevisionIsRefusedNamingWhoSaved();
    void mergesFromTheRevisionGiven_data();
    void mergesFromTheRevisionGiven();

private:
    CliRun cli(const QStringList& arguments)
    {
        return test::runCli(QStringList{QStringLiteral("--db"), m_db} + arguments, m_dir->path());
    }
    // Asks a second run of the program for the card, so a test sees what the file holds, not what
    // set reported. If show fails, the object is empty and the comparisons with real values fail.
    QJsonObject shown(const QString& row)
    {
        return QJsonDocument::fromJson(cli({QStringLiteral("show"), row}).out.toUtf8()).object();
    }
    // A base that can no longer be opened gives an empty array, which differs from the bytes read
    // before the run.
    [[nodiscard]] QByteArray fileBytes() const
    {
        QFile file(m_db);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_db;
};

// Row 3 saved twice (revision 2), row 4 once; both pass every check of the editor.
void CliSetTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_db = m_dir->filePath(QStringLiteral("cards.K5T"));
    VirtualClock clock;
    CardDatabase database(m_db);
    RevisionKeeper keeper(database, clock, {});
    database.setWriteObserver(&keeper);
    test::RecordingMessageSink messages;
    Card card = test::checkedCard(3003, QStringLiteral("C-3"));
    card.progId = 0xBEEF;
    database.store(2, card);
    database.store(3, test::checkedCard(4004, QStringLiteral("D-4")));
    QVERIFY(database.save(messages));
    clock.advanceMs(60000);
    // The remark is the one field that differs between revisions 1 and 2. The conflict tests
    // depend on it: a change of the remark made from revision 1 collides, a change of the object
    // name does not.
    setFieldText(card.remark, QStringLiteral("первая"));
    database.store(2, card);
    QVERIFY(database.save(messages));
}

void CliSetTest::setChangesFieldsThroughTheSave()
{
    // One command mixes the kinds of change: plain text, a port, a whole array, single flag bits
    // and a remark emptied by leaving out the value. They are saved together as one revision,
    // number 3. Revision 2 is the newest, so nothing stands in the way.
    const CliRun run =
        cli({QStringLiteral("set"), QStringLiteral("3"), QStringLiteral("objectName=Склад №7"),
             QStringLiteral("serverPort1=6100"), QStringLiteral("outputProfile=[1,0]"),
             QStringLiteral("optionFlags.bit0=0"), QStringLiteral("smsFlags.bit1=0"),
             QStringLiteral("remark="), QStringLiteral("--revision"), QStringLiteral("2")});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QVERIFY2(run.out.contains(QStringLiteral("редакция 3")), qPrintable(run.out));
    const QJsonObject json = shown(QStringLiteral("3"));
    QCOMPARE(json[QStringLiteral("revision")].toInt(), 3);
    QCOMPARE(json[QStringLiteral("objectName")].toString(), QStringLiteral("Склад №7"));
    // The port is a text field of the card, so show prints it as a string even though it was given
    // as bare digits.
    QCOMPARE(json[QStringLiteral("serverPort1")].toString(), QStringLiteral("6100"));
    QCOMPARE(json[QStringLiteral("outputProfile")].toArray(), (QJsonArray{1, 0}));
    QCOMPARE(json[QStringLiteral("optionFlags")].toInt(), 0x0210);
    QCOMPARE(json[QStringLiteral("smsFlags")].toInt(), 0xBD);
    QCOMPARE(json[QStringLiteral("remark")].toString(), QString());
    QCOMPARE(json[QStringLiteral("progId")].toInt(), 0xBEEF);  // the stamp is the device's
    // ISO dates sort as text in the order of time, and "2025-01-01" is already greater than
    // "2025". So this passes for a change time from 2025 on, which set has to write itself.
    QVERIFY(json[QStringLiteral("changedAt")].toString() > QStringLiteral("2025"));
    const QStringList revisions = cli({QStringLiteral("revisions"), QStringLiteral("3")})
                                      .out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(revisions.size(), 3);
    // Section 3 is the fourth column, the changed fields. An array is listed by item and flags by
    // bit. The order is the card's, not the command's: objectName was given first but stands after
    // the flags.
    QCOMPARE(revisions[2].section(QLatin1Char('\t'), 3),
             QStringLiteral("serverPort1,outputProfile[0],outputProfile[1],optionFlags.bit0,"
                            "smsFlags.bit1,objectName,remark,changedAt"));
}

void CliSetTest::badChangesLeaveTheFileAlone_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("error");
    // Puts "set 3" before the row's own arguments. They are read as UTF-8 because some hold
    // Cyrillic or Japanese text.
    const auto set = [](std::initializer_list<const char*> rest) {
        QStringList arguments{QStringLiteral("set"), QStringLiteral("3")};
        for (const char* argument : rest)
            arguments << QString::fromUtf8(argument);
        return arguments;
    };
    // What the card cannot hold.
    QTest::newRow("unknown key") << set({"colour=red"}) << 1 << "Неизвестное поле: colour";
    // This name and the three after it are known to the program but closed to set, so the message
    // differs from that for an unknown field.
    QTest::newRow("program's own") << set({"progId=1"}) << 1 << "progId командой set не меняется";
    QTest::newRow("key table") << set({"keys[0]=1"}) << 1 << "keys[0] командой set не меняется";
    QTest::newRow("date") << set({"programmedAt=1"}) << 1
                          << "programmedAt командой set не меняется";
    QTest::newRow("bytes nobody sees")
        << set({"legacySlotIndex=1"}) << 1 << "legacySlotIndex командой set не меняется";
    // Five characters for a field of four: the value is refused, not cut to 1234.
    QTest::newRow("text too long") << set({"simPin1=12345"}) << 1 << "Не длиннее 4 знаков";
    // The card's text encoding lacks these characters, and the text is refused rather than saved
    // with substitutes.
    QTest::newRow("not in code page") << set({"remark=日本"}) << 1 << "нет в кодировке";
    QTest::newRow("no such item") << set({"loopType[0]=5"}) << 1 << "от 0 до 4";
    QTest::newRow("flag 2") << set({"optionFlags.bit0=2"}) << 1 << "Нужно 0 или 1";
    QTest::newRow("array too short") << set({"loopType=[4]"}) << 1 << "массив JSON из 2";
    // One past the largest value the field can hold. Compare 121 for the same field further down,
    // which fits but is refused by the editor's own limit of 120.
    QTest::newRow("number too big") << set({"entryDelay=256"}) << 1 << "от 0 до 255";
    // Digits followed by a letter are refused as a whole; the 12 in front is not taken.
    QTest::newRow("number not whole") << set({"deviceCode=12a"}) << 1 << "целое число";
    // What the editor refuses, with its words.
    QTest::newRow("missing field") << set({"apn1="}) << 1 << "Пропущенные поля:\n\nТочка доступа 1";
    QTest::newRow("port") << set({"serverPort2=4999"}) << 1
                          << "Ошибочные данные в полях:\n\nПорт ЛУВЕ (WAN2)";
    QTest::newRow("pass-through loop") << set({"loopType[0]=1"}) << 1 << "проходных шлейфов";
    QTest::newRow("code range") << set({"deviceCode=32000"}) << 1 << "0 - 31999";
    // 4004 is the code init() gave to row 4, so this check has to look at the other cards of the
    // base, not just the one being changed.
    QTest::newRow("code taken") << set({"deviceCode=4004"}) << 1 << "Такой код УО уже есть";
    QTest::newRow("sms number") << set({"smsNumber2=79007654321"}) << 1 << "начинаться с 8";
    QTest::newRow("entry delay") << set({"entryDelay=121"}) << 1 << "0-120 сек";
    QTest::newRow("reserve field") << set({"reservePort2="}) << 1 << "заполнить все поля";
    // Wrong use.
    QTest::newRow("no change") << set({}) << 2 << "ПОЛЕ=ЗНАЧЕНИЕ";
    QTest::newRow("no equals sign") << set({"remark"}) << 2 << "ПОЛЕ=ЗНАЧЕНИЕ: remark";
    QTest::newRow("bad revision") << set({"remark=x", "--revision", "x"}) << 2 << "Номер редакции";
    // Written out in full because set() always names row 3. Row 9 is a valid number without a
    // card, hence exit code 1 and not 2.
    QTest::newRow("empty row") << QStringList{"set", "9", "remark=x"} << 1 << "нет карточки";
}

void CliSetTest::badChangesLeaveTheFileAlone()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, error);
    // The whole file is compared, so a refused change may not even add a revision or touch a time.
    const QByteArray before = fileBytes();
    const CliRun run = cli(arguments);
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(run.err.contains(error), qPrintable(run.err));
    QCOMPARE(fileBytes(), before);
}

void CliSetTest::aStaleRevisionIsRefusedNamingWhoSaved()
{
    const QByteArray before = fileBytes();
    // The script claims to know revision 1, while the remark it wants to set was changed in
    // revision 2.
    const CliRun stale =
        cli({QStringLiteral("set"), QStringLiteral("3"), QStringLiteral("remark=x"),
             QStringLiteral("--revision"), QStringLiteral("1")});
    QCOMPARE(stale.exitCode, 1);
    QVERIFY2(stale.err.contains(QStringLiteral("уже изменил")), qPrintable(stale.err));
    QVERIFY2(stale.err.contains(QStringLiteral("(редакция 2)")), qPrintable(stale.err));
    // The third column of the first line, which is the author of revision 1. Both revisions were
    // saved through the one keeper in init(), so the refusal must name the same author for
    // revision 2.
    const QString savedBy = cli({QStringLiteral("revisions"), QStringLiteral("3")})
                                .out.section(QLatin1Char('\t'), 2, 2);
    QVERIFY(!savedBy.isEmpty());
    QVERIFY2(stale.err.contains(savedBy), qPrintable(stale.err));
    QCOMPARE(fileBytes(), before);
    // A card changed by a program that keeps no revisions: its revision moved on, author unknown.
    CardDatabase database(m_db);
    // This database has no observer, so its save records no author. It loads the file first, so
    // the save carries on from the card as it stands, and the card moves on to revision 3.
    database.load();
    Card card = database.card(2);
    setFieldText(card.remark, QStringLiteral("чужая программа"));
    database.store(2, card);
    test::RecordingMessageSink messages;
    QVERIFY(database.save(messages));
    const CliRun unknown =
        cli({QStringLiteral("set"), QStringLiteral("3"), QStringLiteral("remark=x"),
             QStringLiteral("--revision"), QStringLiteral("2")});
    QCOMPARE(unknown.exitCode, 1);
    QVERIFY2(unknown.err.contains(QStringLiteral("неизвестно кто")), qPrintable(unknown.err));
    QVERIFY2(unknown.err.contains(QStringLiteral("(редакция 3)")), qPrintable(unknown.err));
    // The same change goes through once the newest revision is given, so it was the outdated
    // number that had it refused, not the value.
    QCOMPARE(cli({QStringLiteral("set"), QStringLiteral("3"), QStringLiteral("remark=x"),
                  QStringLiteral("--revision"), QStringLiteral("3")})
                 .exitCode,
             0);
}

void CliSetTest::mergesFromTheRevisionGiven_data()
{
    QTest::addColumn<QString>("revision");
    QTest::addColumn<QStringList>("changes");
    QTest::addColumn<int>("exitCode");
    // Text looked for in the normal output when the exit code is 0 and in the error output
    // otherwise.
    QTest::addColumn<QString>("told");
    // Row 3 after the run: its object name and its remark (revision 2 wrote "первая").
    QTest::addColumn<QString>("objectName");
    QTest::addColumn<QString>("remark");
    // The name init() gave the card, taken from the same fixture; the rows that must leave the
    // name alone expect it back.
    const QString object = fieldText(test::checkedCard(3003, QStringLiteral("C-3")).objectName);
    // Revision 2 touched only the remark, so a new name based on revision 1 collides with nothing.
    // The result is revision 3 with both changes.
    QTest::newRow("a field nobody changed since 1: saved, the other's change kept")
        << "1" << QStringList{QStringLiteral("objectName=Склад №9")} << 0
        << QStringLiteral("редакция 3") << QStringLiteral("Склад №9") << QStringLiteral("первая");
    QTest::newRow("a field changed since 1: refused, who and when named")
        << "1" << QStringList{QStringLiteral("remark=моя")} << 1
        << QStringLiteral("поле remark уже изменил") << object << QStringLiteral("первая");
    // The name alone would pass, as in the first row. The conflict over the remark refuses the
    // whole command, so the name keeps its old value too.
    QTest::newRow("one of two fields changed since 1: nothing saved")
        << "1" << QStringList{QStringLiteral("objectName=Склад №9"), QStringLiteral("remark=моя")}
        << 1 << QStringLiteral("поле remark") << object << QStringLiteral("первая");
    // Both sides arrived at the same remark, so there is nothing to lose and no conflict. The
    // object name gives the command a real change to save as revision 3.
    QTest::newRow("changed since 1 to what the script sets: saved")
        << "1" << QStringList{QStringLiteral("remark=первая"), QStringLiteral("objectName=Ъ")} << 0
        << QStringLiteral("редакция 3") << QStringLiteral("Ъ") << QStringLiteral("первая");
    QTest::newRow("the newest revision")
        << "2" << QStringList{QStringLiteral("remark=моя")} << 0 << QStringLiteral("редакция 3")
        << object << QStringLiteral("моя");
    // A number beyond the card's history is an error of its own, told apart from a conflict,
    // although both exit with 1.
    QTest::newRow("a revision the card never had")
        << "9" << QStringList{QStringLiteral("remark=моя")} << 1 << QStringLiteral("нет редакции 9")
        << object << QStringLiteral("первая");
}

void CliSetTest::mergesFromTheRevisionGiven()
{
    QFETCH(QString, revision);
    QFETCH(QStringList, changes);
    QFETCH(int, exitCode);
    QFETCH(QString, told);
    const QByteArray before = fileBytes();
    const CliRun run = cli(QStringList{QStringLiteral("set"), QStringLiteral("3")} + changes
                           + QStringList{QStringLiteral("--revision"), revision});
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2((exitCode == 0 ? run.out : run.err).contains(told), qPrintable(run.out + run.err));
    const QJsonObject json = shown(QStringLiteral("3"));
    // QTEST compares with the data column of the given name, so these two columns need no QFETCH.
    // They are checked after a refusal as well as after a save.
    QTEST(json[QStringLiteral("objectName")].toString(), "objectName");
    QTEST(json[QStringLiteral("remark")].toString(), "remark");
    if (exitCode != 0) {
        QCOMPARE(fileBytes(), before);
        // The row with revision 9 ends here: its message names no other save, so there is no
        // author or time to compare.
        if (!run.err.contains(QStringLiteral("уже изменил")))
            return;
        // Revision 2's author and time, as the revisions command lists them in UTC.
        const QStringList second = cli({QStringLiteral("revisions"), QStringLiteral("3")})
                                       .out.split(QLatin1Char('\n'))
                                       .at(1)
                                       .split(QLatin1Char('\t'));
        // The revisions command prints UTC, marked by a Z, while the refusal gives local time. The
        // time is converted before it is put into the expected text, or the test would pass only
        // where the two agree.
        const QDateTime savedUtc = QDateTime::fromString(second.at(1), Qt::ISODate);
        QVERIFY(savedUtc.isValid());
        QVERIFY2(
            run.err.contains(second.at(2) + QLatin1Char(' ') + dateTimeText(savedUtc.toLocalTime())
                             + QStringLiteral(" (редакция 2)")),
            qPrintable(run.err));
    }
}

QTEST_GUILESS_MAIN(CliSetTest)
#include "tst_cli_set.moc"
