#include "../data/CardFixtures.h"
#include "InstallersServer.h"
#include "common/RecordingMessageSink.h"
#include "data/CardDatabase.h"
#include "e2e/EmulatorProcess.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace k5t;
using test::CliRun;
using test::Emulator;

namespace {

constexpr int kRow = 3;
constexpr std::uint32_t kDeviceCode = 4242;

// One command of an installer's day and what it answers on a card file and on a server base.
// In the arguments {port}, {dir} and {backup} stand for the emulated device's port, the test's
// folder and the newest backup `backups` listed.
struct Step {
    QStringList arguments;
    int exitOnFile;
    int exitOnServer;
    QString saidOnFile;  // in what the command printed; empty: anything
    QString saidOnServer;
};

// In order: each step starts from what the ones before it left.
const std::vector<Step>& installersDay()
{
    static const std::vector<Step> steps{
        {{"list"}, 0, 0, "3\t4242\tE2E-1\t", "3\t4242\tE2E-1\t"},
        {{"show", "3"}, 0, 0, "\"revision\": 1", "\"revision\": 1"},
        {{"set", "3", "objectName=Склад №7"}, 0, 0, {}, {}},
        {{"image", "3", "--out", "{dir}/image.bin"}, 0, 0, "length", "length"},
        {{"keys", "3"}, 0, 0, {}, {}},
        {{"program", "3", "--port", "{port}"}, 0, 0, "успешно", "успешно"},
        // The stamp goes onto the revision the device got, as one revision more.
        {{"show", "3"}, 0, 0, "\"revision\": 3", "\"revision\": 3"},
        {{"revisions", "3"}, 0, 0, "objectName", "objectName"},
        {{"read", "--port", "{port}", "--out", "{dir}/record.bin"}, 0, 0, "version", "version"},
        {{"diff", "3", "--last-written"}, 0, 0, "differences 0", "differences 0"},
        {{"diff", "3", "--image", "{dir}/record.bin"}, 0, 0, "differences 0", "differences 0"},
        {{"history", "3"}, 0, 0, "\tprogram\t3\tE2E-1\tok", "\tprogram\t3\tE2E-1\tok"},
        {{"commission", "3", "--port", "{port}", "--yes"},
         0,
         0,
         "[Завершение] пройден",
         "[Завершение] пройден"},
        {{"control", "--port", "{port}", "--seconds", "1", "--record", "3"},
         0,
         0,
         "recorded",
         "recorded"},
        {{"report", "3", "--out", "{dir}/check.pdf"}, 0, 0, {}, {}},
        {{"revert", "3", "1"}, 0, 0, "восстановлена редакция 1", "восстановлена редакция 1"},
        {{"backups"}, 0, 1, {}, "pg_dump"},
        {{"restore", "{backup}"}, 0, 1, "restored", "pg_dump"},
    };
    return steps;
}

QStringList filledIn(const QStringList& arguments, const QMap<QString, QString>& values)
{
    QStringList filled;
    for (QString argument : arguments) {
        for (auto value = values.begin(); value != values.end(); ++value)
            argument.replace(value.key(), value.value());
        filled << argument;
    }
    return filled;
}

Card quietCard()
{
    Card card = test::checkedCard(kDeviceCode, QStringLiteral("E2E-1"));
    card.loopType = {0, 0};  // nothing for the installer to do at the site
    return card;
}

}  // namespace

// The commands of k5t-cli against a card file and against a base on a throw-away server, with
// k5t-emulator as the device: one table of commands, the same answers, save that a server base is
// backed up by its administrator rather than by the program.
class CliBothBasesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void theSameCommandsOnBothBases_data();
    void theSameCommandsOnBothBases();

private:
    QString fileBase();
    QString serverBase();

    QString m_serverBase;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<InstallersServer> m_server;
};

void CliBothBasesTest::initTestCase()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // What the program keeps beside a server base and its stamp outbox go to the test's folder.
    qputenv("XDG_CONFIG_HOME", m_dir->filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_DATA_HOME", m_dir->filePath(QStringLiteral("data")).toUtf8());
    m_server = std::make_unique<InstallersServer>();
    QVERIFY2(m_server->isReady(), qPrintable(m_server->error()));
}

QString CliBothBasesTest::fileBase()
{
    CardDatabase database(m_dir->filePath(QStringLiteral("cards.K5T")));
    *database.cardInSlot(slotOfRow(kRow)) = quietCard();
    test::RecordingMessageSink messages;
    return database.save(messages) ? database.databaseFileName : QString();
}

QString CliBothBasesTest::serverBase()
{
    m_serverBase = m_server->newBase(QStringLiteral("day"));
    if (m_serverBase.isEmpty())
        return {};
    const QString file = fileBase();
    const QString url = m_server->url(m_serverBase, "ivan");
    const CliRun import = test::runCli({QStringLiteral("db"), QStringLiteral("import"), file, url});
    if (import.exitCode != 0) {
        qWarning("%s", qPrintable(import.err));
        return {};
    }
    return url;
}

void CliBothBasesTest::theSameCommandsOnBothBases_data()
{
    QTest::addColumn<bool>("onServer");
    QTest::newRow("card file") << false;
    QTest::newRow("server base") << true;
}

void CliBothBasesTest::theSameCommandsOnBothBases()
{
    QFETCH(bool, onServer);
    const QString db = onServer ? serverBase() : fileBase();
    QVERIFY(!db.isEmpty());
    Emulator device({QStringLiteral("--quiet")});
    QVERIFY(!device.port().isEmpty());
    QMap<QString, QString> values{{QStringLiteral("{port}"), device.port()},
                                  {QStringLiteral("{dir}"), m_dir->path()},
                                  {QStringLiteral("{backup}"), QStringLiteral("none")}};
    for (const Step& step : installersDay()) {
        const QStringList arguments = filledIn(step.arguments, values);
        const CliRun run = test::runCli(QStringList{QStringLiteral("--db"), db} + arguments);
        const QString said = run.out + run.err;
        const QString what = arguments.join(QLatin1Char(' ')) + QStringLiteral("\n") + said;
        QVERIFY2(run.exitCode == (onServer ? step.exitOnServer : step.exitOnFile),
                 qPrintable(what));
        QVERIFY2(said.contains(onServer ? step.saidOnServer : step.saidOnFile), qPrintable(what));
        if (arguments.first() == QLatin1String("backups") && run.exitCode == 0)
            values[QStringLiteral("{backup}")] = run.out.section(QLatin1Char('\t'), 0, 0);
    }
    // The journal went to the server, not to a file waiting on this computer.
    if (onServer)
        QCOMPARE(m_server->sql(m_serverBase, QStringLiteral("SELECT count(*) FROM k5t.device_jobs"
                                                            " WHERE operation = 'program'")),
                 QStringLiteral("2"));
}

QTEST_GUILESS_MAIN(CliBothBasesTest)
#include "tst_cli_both_bases.moc"
