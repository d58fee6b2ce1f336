// "Отчёт о проверке…" from the card list: the newest recorded check of the card, with what the
// journal says of the device's latest read-back, read from the journal file alone.
#include "commissioning/JournalCheckRecords.h"
#include "commissioning/ReportFacts.h"
#include "common/ScriptedMessageService.h"
#include "data/CardFixtures.h"
#include "data/DeviceImage.h"
#include "platform/Clock.h"
#include "records/ControlSessionJournal.h"
#include "records/ProgrammingJournal.h"
#include "records/RecordsDatabase.h"
#include "report/RussianDate.h"
#include "ui/commissioning/CardCheckReport.h"
#include "ui/commissioning/CheckChooser.h"
#include "ui/common/DialogRunner.h"

#include <QAction>
#include <QDialog>
#include <QFile>
#include <QListWidget>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace k5t;

namespace {

// Fills a temporary journal database with checks and read-backs, asks for a card's check report,
// and judges the outcome by the dialogs run, the messages shown and the text of the saved PDF.
// Journal holds the paths, clock, messages and dialog runner of one test. Tests that write records
// do so in an inner block, so the database object is gone before the report opens the same path.
// The choice of a default check is also tested directly on a list of sessions, without a file.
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
        // The save action's object name marks the preview. A dialog without it is still counted
        // but has nothing triggered, so a test that expects one run and a PDF notices the
        // difference.
        if (auto* save = dialog.findChild<QAction*>(QStringLiteral("saveReportPdf")))
            save->trigger();
        return QDialog::Rejected;
    }
};

// Answers the first dialog with `answer` (the check chooser), then saves the preview's PDF.
class PickingDialogRunner final : public DialogRunner {
public:
    explicit PickingDialogRunner(std::function<int(QDialog&)> answer) : m_answer(std::move(answer))
    {}

    int previews = 0;

    // Tells the two dialogs apart by the save action, not by the order in which they open: a
    // dialog that has it is counted as a preview and saved, any other goes to the callback, whose
    // result becomes the dialog's result.
    int run(QDialog& dialog) override
    {
        if (auto* save = dialog.findChild<QAction*>(QStringLiteral("saveReportPdf"))) {
            ++previews;
            save->trigger();
            return QDialog::Rejected;
        }
        return m_answer(dialog);
    }

private:
    std::function<int(QDialog&)> m_answer;
};

// The firmware version set here is also the one imageOf passes to the encoder, so the card and its
// read-back image are of the same version.
Card reportedCard()
{
    Card card = test::sampleCard(kDeviceCode, QStringLiteral("E-1"));
    card.firmwareVersion = 2;
    return card;
}

// The fixed seed and programming time make the image repeatable: equal cards give equal bytes on
// every run. The returned array is a copy of just the encoded length, so it outlives the local
// buffer.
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
    // Minutes become milliseconds after the 09:00 UTC start, so 3 gives 180,000 ms and an entry at
    // 09:03 UTC.
    entry.timeUtc = QDateTime::fromMSecsSinceEpoch(kCheckStartMs + minutes * 60'000, Qt::UTC);
    entry.operation = JournalOperation::Reading;
    entry.row = kRow;
    entry.deviceCode = kDeviceCode;
    Card device = reportedCard();
    if (kind == QStringLiteral("failed")) {
        entry.outcome = JournalOutcome::Failed;
        // A failed read leaves with neither a device code nor an image; only the row still points
        // to the card.
        entry.deviceCode.reset();
        return entry;
    }
    // Exactly two fields are changed because the expected verdict counts the differences. Changing
    // another field here means changing the number in the test rows too.
    if (kind == QStringLiteral("changed")) {
        device.entryDelay = 45;
        setFieldText(device.smsNumber1, QStringLiteral("89007654321"));
    } else if (kind == QStringLiteral("other")) {
        // Code 4712 and row 0 set this read apart from the card. Its entry delay differs as well,
        // so a report that wrongly took this image could not come out as matching.
        device.deviceCode = kDeviceCode + 1;
        entry.deviceCode = std::uint32_t{device.deviceCode};
        entry.row = 0;
        device.entryDelay = 45;
    }
    entry.image = imageOf(device);
    return entry;
}

// A complete check: it has answers, an end time five minutes after the start, and no output
// records. Tests spoil one of these properties to get a failed, empty or unfinished check.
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

// Returns the first line containing the label, with runs of spaces collapsed to one. The -layout
// option keeps a label and its value on the same line. If the tool doesn't start or nothing
// matches, the result is empty and the caller's comparison fails.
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

// The folder must stay the first member: members are initialised in the order declared, and both
// paths are built from it. Neither file exists until a test or the report creates it.
struct Journal {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("ProgInfo_20.journal.sqlite"));
    QString pdf = dir.filePath(QStringLiteral("r.pdf"));
    VirtualClock clock{QDateTime(QDate(2026, 12, 15), QTime(12, 0))};
    test::ScriptedMessageService messages;
    SavingDialogRunner dialogs;

    void show(const Card& card) { showWith(card, dialogs); }
    void showWith(DialogRunner& runner) { showWith(reportedCard(), runner); }
    void showWith(const Card& card, DialogRunner& runner)
    {
        // The last argument supplies the PDF path without asking anyone, which is how the tests
        // know where to read the saved report.
        showCardCheckReport(card, kRow, path, runner, messages, clock, nullptr,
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
        // The newest entry, at 09:03, is of another device and the one at 09:02 failed, so the
        // read at 09:01 decides although it is the oldest.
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
                // Read i is stamped i + 1 minutes after the start; the expected time below is
                // computed with the same offset.
                JournalEntry entry = readEntry(reads[i], i + 1);
                QVERIFY(jobs.add(entry));
            }
        }
        journal.show(reportedCard());
        QCOMPARE(journal.dialogs.runs, 1);
        QVERIFY2(journal.messages.shown.isEmpty(), qPrintable(journal.messages.lastText()));
        QString expected = verdict;
        // With a deciding read the line carries that read's time before the verdict, so index 1
        // must show the time two minutes after the start. With -1 the verdict stands alone.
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
            // 4096 bytes of 'x' lack the SQLite file header, so the file exists but can't be
            // opened as a database. It is flushed and closed at the end of this block, before the
            // report looks at it.
            QFile file(journal.path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(4096, 'x'));
        } else {
            RecordsDatabase records(journal.path);
            ControlSession otherCard = recordedCheck();
            // Only the device code differs; the row and card number are still those of the
            // reported card. A check must therefore not be matched by its row alone.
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

    // The default is the newest complete check; a failed, empty or cut-off one is never taken
    // without the user picking it.
    void theNewestCompleteCheckIsTheDefault_data()
    {
        QTest::addColumn<QStringList>("checks");  // newest first
        QTest::addColumn<int>("chosen");
        QTest::newRow("newest complete") << QStringList{"complete", "complete"} << 0;
        QTest::newRow("failed newest passed over") << QStringList{"failed", "complete"} << 1;
        QTest::newRow("cut off and empty passed over")
            << QStringList{"unfinished", "empty", "complete"} << 2;
        QTest::newRow("none complete: none chosen") << QStringList{"failed", "empty"} << -1;
    }
    void theNewestCompleteCheckIsTheDefault()
    {
        QFETCH(QStringList, checks);
        QFETCH(int, chosen);
        std::vector<ControlSession> sessions;
        for (const QString& kind : checks) {
            ControlSession session = recordedCheck();
            // Ids run 1, 2, 3 in list order, while the start times are all equal, so position
            // alone says which check is newest.
            session.id = qint64(sessions.size()) + 1;
            if (kind == QStringLiteral("failed"))
                session.outputs.push_back({kCheckStartMs + 2000, 0x01, 0x01, std::nullopt});
            else if (kind == QStringLiteral("empty"))
                session.answers = 0;
            else if (kind == QStringLiteral("unfinished"))
                session.endedAtMs = 0;
            sessions.push_back(session);
        }
        QCOMPARE(defaultCheckIndex(sessions), chosen);
    }

    // Several checks: the user is asked, the default stands chosen, and the report is of the
    // one picked.
    void theUserPicksAmongTheChecks()
    {
        Journal journal;
        {
            RecordsDatabase records(journal.path);
            ControlSession older = recordedCheck();
            QVERIFY(ControlSessionJournal(records).add(older));
            ControlSession failed = recordedCheck();
            // Both ends move by an hour, giving 10:00 to 10:05 against 09:00 to 09:05. The failed
            // check is thus the newer one and is listed first.
            failed.startedAtMs += 3'600'000;
            failed.endedAtMs += 3'600'000;
            failed.outputs.push_back({failed.startedAtMs + 2000, 0x01, 0x01, std::nullopt});
            QVERIFY(ControlSessionJournal(records).add(failed));
        }
        QStringList listed;
        // A list without a selection reports -1, so -2 can only mean that the chooser was never
        // opened.
        int defaultRow = -2;
        // Accepts without touching the selection, so the report that follows is of the default
        // row.
        PickingDialogRunner picking([&](QDialog& dialog) {
            auto* list = dialog.findChild<QListWidget*>(QStringLiteral("checkList"));
            for (int row = 0; row < list->count(); ++row)
                listed << list->item(row)->text();
            defaultRow = list->currentRow();
            return QDialog::Accepted;
        });
        journal.showWith(picking);
        QCOMPARE(listed.size(), 2);
        QVERIFY2(listed[0].contains(QStringLiteral("с ошибками связи")), qPrintable(listed[0]));
        QVERIFY2(!listed[1].contains(QStringLiteral(" — ")), qPrintable(listed[1]));
        QCOMPARE(defaultRow, 1);
        QCOMPARE(picking.previews, 1);
        // The end time identifies the check: 09:05:00 belongs to the older, complete one, while
        // the failed one would show 10:05:00.
        const QString checkLine = pdfLineWith(journal.pdf, QStringLiteral("Проверка:"));
        QVERIFY2(checkLine.contains(QStringLiteral("до 09:05:00")), qPrintable(checkLine));
    }

    // The card changed after the check: the report still states the card as it was then.
    void aReportStatesTheFactsFixedWhenTheCheckEnded()
    {
        Journal journal;
        Card then = reportedCard();
        {
            JournalCheckRecords records(journal.path, journal.messages);
            ControlSession check = recordedCheck();
            QVERIFY(records.store(check));
            // The facts are tied to the check by its id, so the check is stored first and the id
            // read afterwards. This must also come before the address changes below, since it is
            // the earlier address that the report has to print.
            fixCheckFacts(then, kRow, check.id, records);
        }
        Card now = then;
        setFieldText(now.objectAddress, QStringLiteral("пр. Мира, 2"));
        // The report is given the changed card, so the old address in the PDF can only come from
        // the stored facts.
        journal.show(now);
        QCOMPARE(journal.dialogs.runs, 1);
        QCOMPARE(pdfLineWith(journal.pdf, QStringLiteral("Адрес")),
                 QStringLiteral("Адрес ул. Ленина, 1"));
    }
};

QTEST_MAIN(CardCheckReportTest)
#include "tst_card_check_report.moc"
