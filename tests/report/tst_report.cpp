/*
 * Builds a card and a control session with known contents, has the report made from them as a PDF,
 * and reads that PDF back to compare its words, line order and page breaks with what is expected.
 * Most tests go through render(), which writes the file and runs the external tool pdftotext
 * twice, once for text and once for word positions. The small helpers then search that text by
 * line and by page. Two tests need no PDF: they call the verdict and date functions directly.
 * Tests share no state, since each one makes its own facts and temporary folder.
 */
#include "data/DayDate.h"
#include "data/Text1251.h"
#include "report/CommissioningReport.h"
#include "report/ReportVerdict.h"
#include "report/RussianCount.h"
#include "report/RussianDate.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

using namespace k5t;

namespace {

// The report prints key bytes from last to first, in lower case: this one is expected as "00 06 51
// 32 78 4d", and kStranger as "06 05 04 03 02 01".
constexpr KeyCode kFirstKey{0x4D, 0x78, 0x32, 0x51, 0x06, 0x00};
constexpr KeyCode kSecondKey{0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
constexpr KeyCode kStranger{0x01, 0x02, 0x03, 0x04, 0x05, 0x06};

qint64 at(int hour, int minute, int second)
{
    // This QDateTime is in the machine's local time zone, so a moment made from 9:00:00 can be
    // expected in the report as 09:00:00 wherever the tests run.
    return QDateTime(QDate(2026, 12, 15), QTime(hour, minute, second)).toMSecsSinceEpoch();
}

Card reportedCard()
{
    Card card;
    card.deviceCode = 4711;
    card.firmwareVersion = 2;
    setFieldText(card.cardNumber, QStringLiteral("0815"));
    // The angle brackets and the ampersand are there on purpose: they must reach the page as typed
    // and not be taken for markup.
    setFieldText(card.objectName, QStringLiteral("Аптека <№ 5> & склад"));
    setFieldText(card.objectAddress, QStringLiteral("г. Тверь, ул. Советская, д. 12"));
    card.programmedAt = daysFromDateTime(QDateTime(QDate(2026, 12, 14), QTime(17, 45)));
    // Expected in the report in hexadecimal, as 1A2B.
    card.progId = 0x1A2B;
    // The keys sit in slots 0 and 3, with empty slots between. The report is expected to name them
    // by the second value, 1 and 17, and not by the slot.
    card.keys[0] = {1, 1, kFirstKey, 0};
    card.keys[3] = {1, 17, kSecondKey, 0};
    return card;
}

// A check of ten minutes: loop 1 opened once, loop 2 steady; relay 1 confirmed, the buzzer not;
// SIM 2 chosen; the responsible person's key and a stranger's key touched; two time-outs and one
// device error.
ControlSession scriptedSession()
{
    ControlSession session;
    session.row = 3;
    session.deviceCode = 4711;
    session.startedAtMs = at(9, 0, 0);
    session.endedAtMs = at(9, 10, 30);
    session.answers = 412;
    // Each entry is a time and the resistance of both loops in ohms. Loop 1 ends at 4650, with
    // 3900 as its lowest and 65535 as its highest value, which the report shows as 4,65 кОм, 3,9
    // кОм and >60 кОм.
    session.loops = {{at(9, 0, 1), {4700, 2200}},
                     {at(9, 2, 0), {65535, 2200}},
                     {at(9, 3, 0), {3900, 2200}},
                     {at(9, 4, 0), {4650, 2210}}};
    session.sims = {{at(9, 0, 1), 1}, {at(9, 5, 0), 2}};
    // Each entry gives the time of the command, the state of all outputs after it, the bit it
    // changed, when the device confirmed it and what the installer answered. The state keeps
    // earlier bits: 0x03 is relay 1 (0x01) still on plus the buzzer (0x02), and 0x83 adds the SIM
    // choice (0x80). No confirmation time means the device did not confirm.
    session.outputs = {{at(9, 1, 0), 0x01, 0x01, at(9, 1, 1), InstallerAnswer::Works},
                       {at(9, 1, 30), 0x03, 0x02, std::nullopt, InstallerAnswer::None},
                       {at(9, 4, 59), 0x83, 0x80, at(9, 5, 0), InstallerAnswer::Works}};
    // The last value is 1 for the key bound to the card and 0 for the stranger, whose two touches
    // must come out as one line with the count 2.
    session.keys = {
        {at(9, 6, 0), kFirstKey, 1}, {at(9, 7, 0), kStranger, 0}, {at(9, 7, 10), kStranger, 0}};
    // The flag tells a time-out from a device error and the number is how often it happened, so
    // the report's totals are 2 time-outs and 1 error.
    session.problems = {{QStringLiteral("Таймаут ожидания ответа, cmd = 3"), true, 2},
                        {QStringLiteral("Ошибка: Нет такого кода команды"), false, 1}};
    return session;
}

std::vector<FailedItem> failedItems(int count)
{
    // A count of 0 gives an empty list, which is how the facts describe a check that passed.
    // Numbers in the texts start from 1.
    std::vector<FailedItem> failures;
    for (int i = 0; i < count; ++i)
        failures.push_back(
            {QStringLiteral("Пункт %1").arg(i + 1), QStringLiteral("причина %1").arg(i + 1)});
    return failures;
}

QImage chartPicture()
{
    // Takes up the chart's room in the report without drawing real data; tests that pass a null
    // QImage cover a report with no chart.
    QImage picture(1600, 600, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.fillRect(0, 0, 1600, 80, QColor(255, 200, 200));
    return picture;
}

// What pdftotext read back from one PDF. An empty text goes with a page count of 0.
struct RenderedReport {
    QString text;   // pdftotext -layout
    QString boxes;  // pdftotext -bbox
    int pages = 0;
};

// Turns facts into a PDF in `dir` and reads it back. The caller's temporary folder has to outlive
// this call, but not the result, which holds plain strings.
RenderedReport render(const CommissioningFacts& facts, const QString& dir)
{
    const auto report = commissioningReport(facts);
    const QString pdf = dir + QStringLiteral("/report.pdf");

    const QString error = saveReportPdf(*report, pdf);
    // An empty text means the file was written. QVERIFY returns without a value and so can't be
    // used in a function that returns a report; qFatal ends the whole test program instead.
    if (!error.isEmpty())
        qFatal("PDF not written: %s", qPrintable(error));
    // To look at what the tests make: K5T_KEEP_REPORTS=folder keeps a copy of each report.
    const QString keep = qEnvironmentVariable("K5T_KEEP_REPORTS");
    if (!keep.isEmpty()) {
        const QString name = QString::fromLatin1(QTest::currentTestFunction());
        // QFile::copy refuses to overwrite, so the copy of an earlier run has to go first. The
        // name is that of the test function without its data row, so for a test with several rows
        // the copy of the last one stays.
        QFile::remove(keep + QLatin1Char('/') + name + QStringLiteral(".pdf"));
        QFile::copy(pdf, keep + QLatin1Char('/') + name + QStringLiteral(".pdf"));
    }
    RenderedReport rendered;
    QProcess tool;
    // The final "-" sends the result to standard output, so no second file is needed. "-layout"
    // keeps table cells of one row on one line, which the line checks rely on.
    tool.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    tool.waitForFinished();
    rendered.text = QString::fromUtf8(tool.readAllStandardOutput());
    // pdftotext ends every page with a form feed, so counting them counts the pages.
    rendered.pages = static_cast<int>(rendered.text.count(QLatin1Char('\f')));
    // The same process object runs again, which works because the first run has finished and its
    // output has been read.
    tool.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    tool.waitForFinished();
    rendered.boxes = QString::fromUtf8(tool.readAllStandardOutput());
    return rendered;
}

// The first line of each page's text: its head.
QStringList pageHeads(const RenderedReport& report)
{
    QStringList heads;
    const QStringList pages = report.text.split(QLatin1Char('\f'));
    // Stops at report.pages because splitting after the last form feed leaves one more, empty
    // piece that is not a page.
    for (int page = 0; page < report.pages; ++page)
        heads << pages[page].trimmed().section(QLatin1Char('\n'), 0, 0).simplified();
    return heads;
}

// The line of the text that holds `label`, with runs of blanks made one.
QString lineWith(const QString& text, const QString& label)
{
    // The first match from the top wins. Since the line is simplified before the search, a label
    // with a blank at its end, such as "SIM 1 ", matches only where more text follows it. No match
    // gives an empty string, which some tests use to show that a line is absent.
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (line.simplified().contains(label))
            return line.simplified();
    }
    return {};
}

// The page (from 0) holding a line that is `label` (whole) or contains it; -1 when none does.
int pageWithLine(const QString& text, const QString& label, bool whole)
{
    const QStringList pages = text.split(QLatin1Char('\f'));
    for (int page = 0; page < pages.size(); ++page) {
        for (const QString& line : pages[page].split(QLatin1Char('\n'))) {
            const QString simple = line.simplified();
            // Headings need the whole-line form: "SIM" is a heading, but it is also part of lines
            // such as "SIM 2 ..." and would be found there too.
            if (whole ? simple == label : simple.contains(label))
                return page;
        }
    }
    return -1;
}

// Every word lies inside the A4 sheet, clear of the paper's edge.
void checkNothingClipped(const QString& boxes)
{
    // The positions are in points, with y counted down from the top of the page. An A4 sheet is
    // about 595 by 842 points, and 20 points on each side must stay free.
    static const QRegularExpression word(
        QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" "
                       "yMax=\"([\\d.]+)\">([^<]*)</word>"));
    int words = 0;
    for (auto match = word.globalMatch(boxes); match.hasNext(); ++words) {
        const auto m = match.next();
        const QString what = m.captured(5);
        // A failure here leaves just this helper, not the test that called it, though the test
        // still counts as failed. Callers therefore use it as their last step.
        QVERIFY2(m.captured(1).toDouble() >= 20 && m.captured(3).toDouble() <= 595 - 20,
                 qPrintable(QStringLiteral("off the sheet sideways: ") + what));
        QVERIFY2(m.captured(2).toDouble() >= 20 && m.captured(4).toDouble() <= 842 - 20,
                 qPrintable(QStringLiteral("off the sheet upright: ") + what));
    }
    // With no words found the loop above checks nothing and would pass, so a report must show more
    // than 50 words for the result to mean anything.
    QVERIFY(words > 50);
}

}  // namespace

class ReportTest : public QObject {
    Q_OBJECT

private slots:
    void eachSectionSaysWhatTheCheckShowed()
    {
        QTemporaryDir dir;
        // In order: the card, the session, the last read-back, the chart, the time the report was
        // made and the failed items. The 0 in the read-back is the number of differences, which
        // the report words as "совпадает с карточкой".
        CommissioningFacts facts{reportedCard(),
                                 scriptedSession(),
                                 ReadBackComparison{at(8, 50, 0), 0, QStringLiteral("20.14.3")},
                                 chartPicture(),
                                 at(9, 12, 0),
                                 {}};
        const RenderedReport report = render(facts, dir.path());
        const QString& text = report.text;

        QVERIFY(report.pages >= 1 && report.pages <= 2);
        QVERIFY(text.contains(QStringLiteral("Отчёт о проверке УОО К5Т")));
        // The length comes from the two session times: 09:00:00 to 09:10:30 is 10 min 30 s.
        QCOMPARE(
            lineWith(text, QStringLiteral("Проверка:")),
            QStringLiteral("Проверка: 15 декабря 2026 г., с 09:00:00 до 09:10:30 (10 мин 30 с)"));
        // Header
        QCOMPARE(lineWith(text, QStringLiteral("Объект")),
                 QStringLiteral("Объект Аптека <№ 5> & склад"));
        QCOMPARE(lineWith(text, QStringLiteral("Адрес")),
                 QStringLiteral("Адрес г. Тверь, ул. Советская, д. 12"));
        QCOMPARE(lineWith(text, QStringLiteral("Код УО")), QStringLiteral("Код УО 4711"));
        QCOMPARE(lineWith(text, QStringLiteral("Номер карточки")),
                 QStringLiteral("Номер карточки 0815"));
        QCOMPARE(lineWith(text, QStringLiteral("Версия прошивки")),
                 QStringLiteral(
                     "Версия прошивки 20.14 и выше (в карточке); УОО сообщило версию 20.14.3"));
        // Programming
        QCOMPARE(lineWith(text, QStringLiteral("Дата последнего программирования")),
                 QStringLiteral("Дата последнего программирования 14 декабря 2026 г., 17:45"));
        QCOMPARE(lineWith(text, QStringLiteral("(ID)")),
                 QStringLiteral("Идентификатор программирования (ID) 1A2B"));
        QCOMPARE(lineWith(text, QStringLiteral("Последнее считывание")),
                 QStringLiteral(
                     "Последнее считывание УОО 15 декабря 2026 г., 08:50: совпадает с карточкой"));
        // Loops: last, lowest, highest
        QCOMPARE(lineWith(text, QStringLiteral("Последнее Наименьшее")),
                 QStringLiteral("Шлейф Последнее Наименьшее Наибольшее"));
        // Picks the table rows of the loops by their form: a number at the start of the line and a
        // value in кОм after it. The size is checked next because the rows are then read by index.
        const QStringList loopLines =
            text.split(QLatin1Char('\n'))
                .filter(QRegularExpression(QStringLiteral("^\\s*\\d .*кОм")));
        QVERIFY(loopLines.size() >= 2);
        QCOMPARE(loopLines[0].simplified(), QStringLiteral("1 4,65 кОм 3,9 кОм >60 кОм"));
        QCOMPARE(loopLines[1].simplified(), QStringLiteral("2 2,21 кОм 2,2 кОм 2,21 кОм"));
        // Outputs
        QCOMPARE(lineWith(text, QStringLiteral("Реле 1")),
                 QStringLiteral("Реле 1 подтверждено — работает"));
        // The command has no confirmation time and no answer, so both columns say so.
        QCOMPARE(lineWith(text, QStringLiteral("Зуммер")),
                 QStringLiteral("Зуммер не подтверждено — не осматривался"));
        QVERIFY(
            lineWith(text, QStringLiteral("Выбор SIM")).contains(QStringLiteral("подтверждено —")));
        QVERIFY(lineWith(text, QStringLiteral("Диод Охрана")).isEmpty());  // never commanded
        // SIM
        QCOMPARE(lineWith(text, QStringLiteral("SIM 1 ")),
                 QStringLiteral("SIM 1 активна по ответам УОО"));
        QCOMPARE(lineWith(text, QStringLiteral("SIM 2 ")),
                 QStringLiteral("SIM 2 переход на SIM 2 подтверждён УОО; пульт получил сообщение "
                                "по SIM 2"));
        // Keys: both bound keys, one seen; the stranger apart
        QCOMPARE(lineWith(text, QStringLiteral("Ответственный")),
                 QStringLiteral("Абонент 1 (Ответственный) 00 06 51 32 78 4d поднесён"));
        QCOMPARE(lineWith(text, QStringLiteral("Абонент 17")),
                 QStringLiteral("Абонент 17 66 55 44 33 22 11 не поднесён"));
        QVERIFY(text.contains(QStringLiteral("Ключи, не привязанные к карточке:")));
        // Two touches of the same unknown key share one line, and the 2 at its end is their count.
        QCOMPARE(lineWith(text, QStringLiteral("06 05 04 03 02 01")),
                 QStringLiteral("06 05 04 03 02 01 не привязан к карточке 2"));
        // Link
        QCOMPARE(lineWith(text, QStringLiteral("Ответов УОО")), QStringLiteral("Ответов УОО 412"));
        QCOMPARE(lineWith(text, QStringLiteral("Таймаутов")), QStringLiteral("Таймаутов 2"));
        QCOMPARE(lineWith(text, QStringLiteral("Ошибок")), QStringLiteral("Ошибок 1"));
        // The 3 belongs to the message itself; the 2 after it is how often it happened.
        QCOMPARE(lineWith(text, QStringLiteral("cmd = 3")),
                 QStringLiteral("Таймаут ожидания ответа, cmd = 3 2"));
        QCOMPARE(lineWith(text, QStringLiteral("Нет такого кода")),
                 QStringLiteral("Ошибка: Нет такого кода команды 1"));
        // Signatures
        QVERIFY(lineWith(text, QStringLiteral("Монтажник")).contains(QStringLiteral("_____")));
        QVERIFY(lineWith(text, QStringLiteral("Заказчик")).contains(QStringLiteral("_____")));
        QCOMPARE(lineWith(text, QStringLiteral("Отчёт составлен")),
                 QStringLiteral("Отчёт составлен 15 декабря 2026 г., 09:12."));
        checkNothingClipped(report.boxes);
    }

    // What the installer said of each thing held on is what the report says; a switch the device
    // confirmed is never written up as more than that.
    void theReportSaysWhatTheInstallerSaw_data()
    {
        // One answer is tried on two outputs at once, because relay 1 and the SIM choice word it
        // differently: for a relay it is whether it works, for SIM 2 whether the message arrived.
        QTest::addColumn<InstallerAnswer>("answer");
        QTest::addColumn<QString>("relay");
        QTest::addColumn<QString>("simTwo");
        QTest::newRow("works") << InstallerAnswer::Works << QStringLiteral("работает")
                               << QStringLiteral(
                                      "переход на SIM 2 подтверждён УОО; пульт получил "
                                      "сообщение по SIM 2");
        QTest::newRow("does not work")
            << InstallerAnswer::DoesNotWork << QStringLiteral("не работает")
            << QStringLiteral(
                   "переход на SIM 2 подтверждён УОО; пульт не получил сообщение по SIM 2");
        // NotInspected and None are different cases: the first gives the same words for both
        // outputs, while the second still reports the confirmed change to SIM 2 and says that the
        // message was not checked.
        QTest::newRow("unattended")
            << InstallerAnswer::NotInspected << QStringLiteral("подтверждено УОО, не осмотрено")
            << QStringLiteral("подтверждено УОО, не осмотрено");
        QTest::newRow("not asked") << InstallerAnswer::None << QStringLiteral("не осматривался")
                                   << QStringLiteral(
                                          "переход на SIM 2 подтверждён УОО; получение "
                                          "сообщения пультом не проверялось");
    }
    void theReportSaysWhatTheInstallerSaw()
    {
        QFETCH(InstallerAnswer, answer);
        QFETCH(QString, relay);
        QFETCH(QString, simTwo);
        QTemporaryDir dir;
        ControlSession session = scriptedSession();
        session.sims = {{at(9, 0, 1), 1}, {at(9, 5, 0), 2}, {at(9, 5, 30), 1}};
        // Both outputs are switched on and off again. In the entries that switch off the state is
        // 0x00, so only the changed bit, 0x01 or 0x80, tells which output it was. Their own answer
        // is None, and the report must still show the answer given while the output was on.
        session.outputs = {{at(9, 1, 0), 0x01, 0x01, at(9, 1, 1), answer},
                           {at(9, 1, 30), 0x00, 0x01, at(9, 1, 31), InstallerAnswer::None},
                           {at(9, 4, 59), 0x80, 0x80, at(9, 5, 0), answer},
                           {at(9, 5, 29), 0x00, 0x80, at(9, 5, 30), InstallerAnswer::None}};
        CommissioningFacts facts{reportedCard(), session, std::nullopt, QImage(), at(9, 12, 0), {}};
        const QString text = render(facts, dir.path()).text;
        // "подтверждено" stands twice, once for switching on and once for switching off.
        QCOMPARE(lineWith(text, QStringLiteral("Реле 1")),
                 QStringLiteral("Реле 1 подтверждено подтверждено ") + relay);
        QCOMPARE(lineWith(text, QStringLiteral("SIM 2 ")), QStringLiteral("SIM 2 ") + simTwo);
        // The third SIM entry, at 9:05:30, matches the confirmed switch back, so SIM 1 is now
        // described as a return and not just as active.
        QCOMPARE(lineWith(text, QStringLiteral("SIM 1 ")),
                 QStringLiteral("SIM 1 возврат на SIM 1 подтверждён УОО"));
        QVERIFY(!text.contains(QStringLiteral("работала")));
    }

    // No state answer, nothing switched, no keys on the card, never programmed, no read-back:
    // every section still says so rather than leaving a hole.
    void anEmptyCheckSaysSoInEverySection()
    {
        QTemporaryDir dir;
        ControlSession session;
        // Only the start is set. With no end time the report must say that the check is still
        // going on, whatever time it is made at.
        session.startedAtMs = at(9, 0, 0);
        CommissioningFacts facts{Card{}, session, std::nullopt, QImage(), at(9, 0, 5), {}};
        const QString text = render(facts, dir.path()).text;
        QVERIFY(text.contains(QStringLiteral("(продолжается)")));
        QCOMPARE(lineWith(text, QStringLiteral("Дата последнего")),
                 QStringLiteral("Дата последнего программирования не программировалось"));
        QVERIFY(text.contains(QStringLiteral("считываний этого УОО в журнале нет")));
        QVERIFY(text.contains(QStringLiteral("УОО не сообщило состояние шлейфов.")));
        QVERIFY(text.contains(QStringLiteral("Выходы не переключались.")));
        QCOMPARE(lineWith(text, QStringLiteral("SIM 1 ")), QStringLiteral("SIM 1 не наблюдалась"));
        QVERIFY(text.contains(QStringLiteral("В карточке нет привязанных ключей.")));
        // The list of unknown keys is the exception: with no key touched it is left out, heading
        // included.
        QVERIFY(!text.contains(QStringLiteral("не привязанные к карточке")));
    }

    // The longest texts a card holds, unbroken, and a long list of link troubles still fit the
    // sheet: nothing runs off its edge and the report stays within two pages.
    void longTextsStayOnTheSheet()
    {
        QTemporaryDir dir;
        Card card = reportedCard();
        // 99 wide letters without a blank give the layout no place to break a line between words,
        // so it has to break inside the word.
        setFieldText(card.objectName, QString(99, QChar(u'Ж')));
        setFieldText(card.objectAddress, QString(99, QChar(u'W')));
        ControlSession session = scriptedSession();
        // The number at the end makes the twelve texts differ. With the two from the scripted
        // session the report has 14 troubles to list, each about 70 characters long.
        for (int i = 0; i < 12; ++i)
            session.problems.push_back(
                {QStringLiteral("Ошибка: %1").arg(QString(60, QChar(u'Щ'))) + QString::number(i),
                 false, 1});
        // Here the read-back has 3 differences and no version text, the opposite of the matching
        // read-back in the first test.
        CommissioningFacts facts{
            card,           session,      ReadBackComparison{at(8, 0, 0), 3, {}},
            chartPicture(), at(9, 12, 0), {}};
        const RenderedReport report = render(facts, dir.path());
        QVERIFY(report.pages <= 2);
        QVERIFY(report.text.contains(QStringLiteral("отличается от карточки (отличий: 3)")));
        checkNothingClipped(report.boxes);
    }

    // A sheet that comes apart from the others still says whose it is and where it belongs.
    void everyPageNamesTheObjectDeviceCardAndItsNumber()
    {
        QTemporaryDir dir;
        ControlSession session = scriptedSession();
        // Enough lines to push the report onto a second sheet; the exact page count below is
        // needed because the expected heads end in "из 2".
        for (int i = 0; i < 12; ++i)
            session.problems.push_back({QStringLiteral("Ошибка %1").arg(i), false, 1});
        CommissioningFacts facts{reportedCard(), session,      std::nullopt,
                                 chartPicture(), at(9, 12, 0), {}};
        const RenderedReport report = render(facts, dir.path());
        QCOMPARE(report.pages, 2);
        const QStringList pages = report.text.split(QLatin1Char('\f'));
        for (int page = 0; page < report.pages; ++page) {
            // The head is the first line of the page that isn't blank. simplified() closes the
            // wide gap that "-layout" leaves between the card number and the page number.
            const QString head =
                pages[page].trimmed().section(QLatin1Char('\n'), 0, 0).simplified();
            QCOMPARE(head,
                     QStringLiteral("Аптека <№ 5> & склад · УОО %1 · карточка № %2 стр. %3 из 2")
                         .arg(facts.card.deviceCode)
                         .arg(fieldText(facts.card.cardNumber))
                         .arg(page + 1));
        }
        checkNothingClipped(report.boxes);
    }

    // However far link troubles push the report onto a second page, no section is cut at the
    // page's end: each heading is on the page of its section's last line.
    void noSectionIsCutAtThePageEnd_data()
    {
        QTest::addColumn<int>("troubles");
        // Each step moves the end of the report down by a few lines, so the page's end falls at
        // different places in the later sections.
        for (const int troubles : {0, 3, 6, 9, 12, 15, 20})
            QTest::addRow("%d troubles", troubles) << troubles;
    }
    void noSectionIsCutAtThePageEnd()
    {
        QFETCH(int, troubles);
        QTemporaryDir dir;
        ControlSession session = scriptedSession();
        // Drops the two scripted troubles, so that the row's number is the exact length of the
        // list.
        session.problems.clear();
        for (int i = 0; i < troubles; ++i)
            session.problems.push_back({QStringLiteral("Ошибка: сбой %1").arg(i), false, 1});
        CommissioningFacts facts{
            reportedCard(), session,      ReadBackComparison{at(8, 50, 0), 0, {}},
            chartPicture(), at(9, 12, 0), {}};
        const RenderedReport report = render(facts, dir.path());
        // Troubles are numbered from 0, so a list of 15 ends with "сбой 14". With none, the
        // section ends at its line with the error count.
        const QString lastLinkLine =
            troubles == 0 ? QStringLiteral("Ошибок") : QStringLiteral("сбой %1 ").arg(troubles - 1);
        // Each heading is paired with a piece of its section's last line. Adding a line at the end
        // of a section means changing its pair here, or a cut before the new line would go
        // unnoticed.
        const std::pair<QString, QString> sections[] = {
            {QStringLiteral("Программирование"), QStringLiteral("Последнее считывание")},
            {QStringLiteral("Выходы"), QStringLiteral("Выбор SIM")},
            {QStringLiteral("SIM"), QStringLiteral("SIM 2 ")},
            {QStringLiteral("Ключи"), QStringLiteral("06 05 04 03 02 01")},
            {QStringLiteral("Связь"), lastLinkLine},
            {QStringLiteral("Подписи"), QStringLiteral("Заказчик")}};
        for (const auto& [heading, lastLine] : sections) {
            const int headingPage = pageWithLine(report.text, heading, true);
            // Without this a heading and a last line that are both missing would each give -1 and
            // pass as being on the same page.
            QVERIFY2(headingPage >= 0, qPrintable(heading));
            QVERIFY2(headingPage == pageWithLine(report.text, lastLine, false),
                     qPrintable(heading + QStringLiteral(" is cut")));
        }
        checkNothingClipped(report.boxes);
    }

    // A failed check says so before anything else, and lists what failed with why; a passed one
    // says that it passed. Nothing else of the report moves off the first page for it.
    void theFirstPageOpensWithTheVerdict_data()
    {
        QTest::addColumn<int>("failed");
        QTest::addColumn<QString>("verdict");
        // The rows with failures also go through the three Russian forms of the counted word: 1
        // пункт, 3 пункта, 7 пунктов.
        QTest::newRow("passed") << 0 << QStringLiteral("Проверка пройдена");
        QTest::newRow("one") << 1 << QStringLiteral("Проверка не пройдена: 1 пункт");
        QTest::newRow("three") << 3 << QStringLiteral("Проверка не пройдена: 3 пункта");
        QTest::newRow("seven") << 7 << QStringLiteral("Проверка не пройдена: 7 пунктов");
    }
    void theFirstPageOpensWithTheVerdict()
    {
        QFETCH(int, failed);
        QFETCH(QString, verdict);
        QTemporaryDir dir;
        CommissioningFacts facts{reportedCard(), scriptedSession(), std::nullopt,
                                 chartPicture(), at(9, 12, 0),      failedItems(failed)};
        // The first item gets markup characters to show that the table prints them as typed. The
        // condition is needed because front() on an empty list is undefined.
        if (failed > 0)
            facts.failures.front() = {QStringLiteral("Реле 1 <в щите>"),
                                      QStringLiteral("не работает")};
        const RenderedReport report = render(facts, dir.path());
        // Blank lines are dropped so that positions are fixed: 0 is the page head, 1 the title, 2
        // the verdict and, after a failed check, 3 the table's head and 4 the first failure.
        const QStringList lines = report.text.section(QLatin1Char('\f'), 0, 0)
                                      .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY(lines.size() > 3);
        QCOMPARE(lines[1].simplified(), QStringLiteral("Отчёт о проверке УОО К5Т"));
        QCOMPARE(lines[2].simplified(), verdict);
        // The phrase for a passed check must stand once in a passed report and nowhere in a failed
        // one. "Проверка не пройдена" does not contain it, so the count is not misled.
        QCOMPARE(report.text.count(QStringLiteral("Проверка пройдена")), failed == 0 ? 1 : 0);
        if (failed > 0) {
            QCOMPARE(lines[3].simplified(), QStringLiteral("Пункт Причина"));
            QCOMPARE(lines[4].simplified(), QStringLiteral("Реле 1 <в щите> не работает"));
            for (int i = 1; i < failed; ++i)
                QCOMPARE(lines[4 + i].simplified(),
                         QStringLiteral("Пункт %1 причина %1").arg(i + 1));
        }
        QCOMPARE(pageWithLine(report.text, QStringLiteral("Программирование"), true), 0);
        checkNothingClipped(report.boxes);
    }

    void verdictCountsItemsInTheirRussianForm_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("text");
        // The last digit picks the form: 1 takes пункт, 2 to 4 take пункта, the rest пунктов.
        // Numbers ending in 11 to 14 are the exception and take пунктов, so 21 gives "21 пункт"
        // but 111 gives "111 пунктов".
        const std::pair<int, const char*> cases[] = {
            {1, "1 пункт"},       {2, "2 пункта"},      {4, "4 пункта"},    {5, "5 пунктов"},
            {11, "11 пунктов"},   {12, "12 пунктов"},   {14, "14 пунктов"}, {20, "20 пунктов"},
            {21, "21 пункт"},     {22, "22 пункта"},    {25, "25 пунктов"}, {101, "101 пункт"},
            {111, "111 пунктов"}, {112, "112 пунктов"}, {124, "124 пункта"}};
        for (const auto& [count, text] : cases)
            QTest::addRow("%d", count) << count << QString::fromUtf8(text);
    }
    void verdictCountsItemsInTheirRussianForm()
    {
        QFETCH(int, count);
        QFETCH(QString, text);
        QCOMPARE(checkVerdictText(static_cast<std::size_t>(count)),
                 QStringLiteral("Проверка не пройдена: ") + text);
    }

    // An object's name of any length is shortened in the head, never what follows it: the device
    // code, the card number and the page's number stay on every sheet.
    void aLongObjectNameIsShortenedInTheHead_data()
    {
        QTest::addColumn<QString>("object");
        // One name has no blank at which it could be cut, the other has many, so both ways of
        // shortening are tried.
        QTest::newRow("one long word") << QString(99, QChar(u'Ж'));
        QTest::newRow("long words") << QStringLiteral(
            "Государственное бюджетное учреждение здравоохранения городская поликлиника № 112 "
            "филиал");
    }
    void aLongObjectNameIsShortenedInTheHead()
    {
        QFETCH(QString, object);
        QTemporaryDir dir;
        Card card = reportedCard();
        setFieldText(card.objectName, object);
        ControlSession session = scriptedSession();
        for (int i = 0; i < 12; ++i)
            session.problems.push_back({QStringLiteral("Ошибка %1").arg(i), false, 1});
        CommissioningFacts facts{card,           session,      std::nullopt,
                                 chartPicture(), at(9, 12, 0), failedItems(3)};
        const RenderedReport report = render(facts, dir.path());
        // One page would not show that later sheets shorten the name as well.
        QVERIFY(report.pages >= 2);
        const QStringList heads = pageHeads(report);
        for (int page = 0; page < report.pages; ++page) {
            const QString& head = heads[page];
            // The part after the name is compared in full, so a name that takes too much room and
            // pushes out the code, card number or page number fails here.
            QVERIFY2(head.endsWith(QStringLiteral(" · УОО 4711 · карточка № 0815 стр. %1 из %2")
                                       .arg(page + 1)
                                       .arg(report.pages)),
                     qPrintable(head));
            // Whatever stands before the device code is the name as shown. It must end in an
            // ellipsis, and without that it must be a true beginning of the full name;
            // simplified() removes a blank left in front of the ellipsis.
            const QString shown = head.section(QStringLiteral(" · УОО"), 0, 0);
            QVERIFY2(shown.endsWith(QChar(u'…')), qPrintable(head));
            QVERIFY2(object.startsWith(shown.chopped(1).simplified()), qPrintable(head));
        }
        checkNothingClipped(report.boxes);
    }

    // Whatever length the last section and the list of failures take, the signatures share their
    // page with the end of the section before them, and are never split themselves.
    void theSignaturesNeverStandAlone_data()
    {
        QTest::addColumn<int>("troubles");
        QTest::addColumn<int>("failed");
        // Troubles go from 0 to 80 in steps of 4, which is 21 lengths, each with and without a
        // list of failures: 42 reports in all.
        for (const int failed : {0, 4})
            for (int troubles = 0; troubles <= 80; troubles += 4)
                QTest::addRow("%d troubles, %d failed", troubles, failed) << troubles << failed;
    }
    void theSignaturesNeverStandAlone()
    {
        QFETCH(int, troubles);
        QFETCH(int, failed);
        QTemporaryDir dir;
        ControlSession session = scriptedSession();
        session.problems.clear();
        for (int i = 0; i < troubles; ++i)
            session.problems.push_back({QStringLiteral("Ошибка: сбой %1").arg(i), false, 1});
        CommissioningFacts facts{reportedCard(), session,      std::nullopt,
                                 chartPicture(), at(9, 12, 0), failedItems(failed)};
        const RenderedReport report = render(facts, dir.path());
        const int signatures = pageWithLine(report.text, QStringLiteral("Подписи"), true);
        // Checked first, since the comparisons below would also hold if both sides were -1.
        QVERIFY(signatures >= 0);
        // The counts of answers and errors must be on the signatures' page even when the list of
        // troubles is too long for one sheet. The trouble texts begin with "Ошибка", so a search
        // for "Ошибок" does not stop at them.
        QCOMPARE(pageWithLine(report.text, QStringLiteral("Ответов УОО"), false), signatures);
        QCOMPARE(pageWithLine(report.text, QStringLiteral("Ошибок"), false), signatures);
        QCOMPARE(pageWithLine(report.text, QStringLiteral("Заказчик"), false), signatures);
        // Pages are numbered from 0 here, so this says that the signatures are on the last sheet
        // and no page follows them.
        QCOMPARE(signatures, report.pages - 1);
        // Up to 20 troubles the link section is expected whole on this page. A longer one may
        // begin on an earlier page, so its heading is not checked then.
        if (troubles <= 20)
            QCOMPARE(pageWithLine(report.text, QStringLiteral("Связь"), true), signatures);
        checkNothingClipped(report.boxes);
    }

    void russianDates_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("text");
        QTest::newRow("january") << QDate(2027, 1, 1) << QStringLiteral("1 января 2027 г.");
        QTest::newRow("may") << QDate(2026, 5, 9) << QStringLiteral("9 мая 2026 г.");
        QTest::newRow("december") << QDate(2026, 12, 31) << QStringLiteral("31 декабря 2026 г.");
        // Every month after its day number, in the genitive.
        const QStringList months{
            QStringLiteral("января"),  QStringLiteral("февраля"), QStringLiteral("марта"),
            QStringLiteral("апреля"),  QStringLiteral("мая"),     QStringLiteral("июня"),
            QStringLiteral("июля"),    QStringLiteral("августа"), QStringLiteral("сентября"),
            QStringLiteral("октября"), QStringLiteral("ноября"),  QStringLiteral("декабря")};
        // Runs the same day, the 18th, through all twelve months, so a wrong or shifted month name
        // shows up in its own row.
        for (int month = 1; month <= 12; ++month)
            QTest::newRow(qPrintable(months[month - 1]))
                << QDate(2026, month, 18) << QStringLiteral("18 %1 2026 г.").arg(months[month - 1]);
        // An invalid date has to give an empty text, not a date with made-up parts.
        QTest::newRow("no date") << QDate() << QString();
    }
    void russianDates()
    {
        QFETCH(QDate, date);
        QFETCH(QString, text);
        QCOMPARE(russianDateText(date), text);
    }
};

// Laying out and painting the report needs fonts and so a GUI application object, which QTEST_MAIN
// sets up when the test is linked with Qt's GUI modules.
QTEST_MAIN(ReportTest)
#include "tst_report.moc"
