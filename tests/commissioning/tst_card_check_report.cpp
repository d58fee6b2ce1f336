// "Отчёт о проверке…" from the card list: the newest recorded check of the card, with what the
// journal says of the device's latest read-back, read from the journal file alone.
#include "common/ScriptedMessageService.h"
#include "data/CardFixtures.h"
#include "data/DeviceImage.h"
#include "platform/Clock.h"
#include "records/ControlSessionJournal.h"
#include "records/ProgrammingJournal.h"
#include "records/RecordsDatabase.h"
#include "report/RussianDate.h"
#include "ui/commissioning/CardCheckReport.h"
#include "ui/common/DialogRunner.h"

#include <QAction>
#include <QDialog>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace k5t;

namespace {

constexpr int kRow = 3;
constexpr std::uint32_t kDeviceCode = 4711;
const qint64 kCheckStartMs =
    QDateTime(QDate(2026, 12, 15), QTime(9, 0), Qt::UTC).toMSecsSinceEpoch();

// Presses "Сохранить в PDF…" in the report preview instead of running its modal loop.
class SavingDialogRunner final : public DialogRunner {
public:
    int runs = 0;

    int run(QDialog& dialog) override
    {
        ++runs;
        if (auto* save = dialog.findChild<QAction*>(QStringLiteral("saveReportPdf")))
            save->trigger();
        return QDialog::Rejected;
    }
};

Card reportedCard()
{
    Card card = test::sampleCard(kDeviceCode, QStringLiteral("E-1"));
    card.firmwareVersion = 2;
    return card;
}

QByteArray imageOf(const Card& card)
{
    ImageBuffer image{};
    std::uint16_t crc = 0;
    QRandomGenerator random(7);
    const QDateTime programmedAt(QDate(2026, 12, 14), QTime(17, 0));
    const std::size_t length =
        encodeDeviceImage(card, image, crc, card.firmwareVersion, programmedAt, random);
    return QByteArray(reinterpret_cast<const char*>(image.data()), qsizetype(length));
}

// A read-back as the reading job journals it, `minutes` after the check began. Kinds: "same" reads
// the card's own image; "changed" an image of the card with two settings since changed; "failed"
// a read that brought nothing; "other" the image of another device.
JournalEntry readEntry(const QString& kind, int minutes)
{
    JournalEntry entry;
    entry.timeUtc = QDateTime::fromMSecsSinceEpoch(kCheckStartMs + minutes * 60'000, Qt::UTC);
    entry.operation = JournalOperation::Reading;
    entry.row = kRow;
    entry.deviceCode = kDeviceCode;
    Card device = reportedCard();
    if (kind == QStringLiteral("failed")) {
        entry.outcome = JournalOutcome::Failed;
        entry.deviceCode.reset();
        return entry;
    }
    if (kind == QStringLiteral("changed")) {
        device.entryDelay = 45;
        setFieldText(device.smsNumber1, QStringLiteral("89007654321"));
    } else if (kind == QStringLiteral("other")) {
        device.deviceCode = kDeviceCode + 1;
        entry.deviceCode = std::uint32_t{device.deviceCode};
        entry.row = 0;
        device.entryDelay = 45;
    }
    entry.image = imageOf(device);
    return entry;
}

ControlSession recordedCheck()
{
    ControlSession session;
    session.row = kRow;
    session.deviceCode = kDeviceCode;
    session.cardNumber = QStringLiteral("E-1");
    session.objectName = QStringLiteral("Магазин «Ёлка»");
    session.startedAtMs = kCheckStartMs;
    session.endedAtMs = kCheckStartMs + 5 * 60'000;
    session.answers = 300;
    session.loops = {{kCheckStartMs + 1000, {4700, 2200}}};
    return session;
}

QString pdfLineWith(const QString& path, const QString& label)
{
    QProcess tool;
    tool.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    tool.waitForFinished();
    for (const QString& line : QString::fromUtf8(tool.readAllStandardOutput()).split(u'\n')) {
        if (line.contains(label))
            return line.simplified();
    }
    return {};
}

struct Journal {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("ProgInfo_20.journal.sqlite"));
    QString pdf = dir.filePath(QStringLiteral("r.pdf"));
    VirtualClock clock{QDateTime(QDate(2026, 12, 15), QTime(12, 0))};
    test::ScriptedMessageService messages;
    SavingDialogRunner dialogs;

    void show(const Card& card)
    {
        showCardCheckReport(card, kRow, path, dialogs, messages, clock, nullptr,
                            [this](QWidget*, const QString&) { return pdf; });
    }
};

}  // namespace

class CardCheckReportTest : public QObject {
    Q_OBJECT

private slots:
    // The newest read that brought this device's image decides; failed reads and other devices'
    // reads say nothing about it.
    void theReportSaysWhetherTheLatestReadBackMatchedTheCard_data()
    {
        QTest::addColumn<QStringList>("reads");  // oldest first, a minute apart
        QTest::addColumn<int>("decidingRead");   // index into reads, -1 for none
        QTest::addColumn<QString>("verdict");
        QTest::newRow("never read")
            << QStringList{} << -1 << QStringLiteral("считываний этого УОО в журнале нет");
        QTest::newRow("matched") << QStringList{"same"} << 0
                                 << QStringLiteral("совпадает с карточкой");
        QTest::newRow("mismatched")
            << QStringList{"changed"} << 0 << QStringLiteral("отличается от карточки (отличий: 2)");
        QTest::newRow("the newest read counts") << QStringList{
            "same", "changed"} << 1 << QStringLiteral("отличается от карточки (отличий: 2)");
        QTest::newRow("failed and foreign reads are passed over") << QStringList{
            "same", "failed", "other"} << 0 << QStringLiteral("совпадает с карточкой");
        QTest::newRow("only foreign reads")
            << QStringList{"other"} << -1 << QStringLiteral("считываний этого УОО в журнале нет");
    }
    void theReportSaysWhetherTheLatestReadBackMatchedTheCard()
    {
        QFETCH(QStringList, reads);
        QFETCH(int, decidingRead);
        QFETCH(QString, verdict);
        Journal journal;
        {
            RecordsDatabase records(journal.path);
            ControlSession check = recordedCheck();
            QVERIFY(ControlSessionJournal(records).add(check));
            ProgrammingJournal jobs(records);
            for (int i = 0; i < reads.size(); ++i) {
                JournalEntry entry = readEntry(reads[i], i + 1);
                QVERIFY(jobs.add(entry));
            }
        }
        journal.show(reportedCard());
        QCOMPARE(journal.dialogs.runs, 1);
        QVERIFY2(journal.messages.shown.isEmpty(), qPrintable(journal.messages.lastText()));
        QString expected = verdict;
        if (decidingRead >= 0) {
            const qint64 readAtMs = kCheckStartMs + (decidingRead + 1) * 60'000;
            expected =
                russianDateTimeText(sessionMoment(readAtMs)) + QStringLiteral(": ") + verdict;
        }
        QCOMPARE(pdfLineWith(journal.pdf, QStringLiteral("Последнее считывание")),
                 QStringLiteral("Последнее считывание УОО ") + expected);
    }

    // Nothing to report, and a journal that cannot be read: each is said, and no preview opens.
    void withoutARecordedCheckTheUserIsToldWhy_data()
    {
        QTest::addColumn<bool>("damaged");
        QTest::addColumn<QString>("message");
        QTest::newRow("no check recorded")
            << false << QStringLiteral("Для этой карточки нет записанных проверок.");
        QTest::newRow("damaged journal") << true << QStringLiteral("повреждён");
    }
    void withoutARecordedCheckTheUserIsToldWhy()
    {
        QFETCH(bool, damaged);
        QFETCH(QString, message);
        Journal journal;
        if (damaged) {
            QFile file(journal.path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(4096, 'x'));
        } else {
            RecordsDatabase records(journal.path);
            ControlSession otherCard = recordedCheck();
            otherCard.deviceCode = kDeviceCode + 1;
            QVERIFY(ControlSessionJournal(records).add(otherCard));
        }
        journal.show(reportedCard());
        QCOMPARE(journal.dialogs.runs, 0);
        QCOMPARE(journal.messages.shown.size(), 1);
        QVERIFY2(journal.messages.lastText().contains(message),
                 qPrintable(journal.messages.lastText()));
        QVERIFY(!QFile::exists(journal.pdf));
    }
};

QTEST_MAIN(CardCheckReportTest)
#include "tst_card_check_report.moc"
