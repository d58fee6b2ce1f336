/*
 * Builds the report's text as one HTML string: reportHtml joins the sections in reading order, and
 * each section function takes the facts and returns a finished fragment. The helpers for rows,
 * tables and paragraphs insert what they are given as HTML, so free text has to be escaped before
 * it reaches them. The figures for loops, outputs, SIMs, keys and the link come from functions
 * that take the session, while the code here chooses the wording, including what to print when a
 * figure is absent. No state is kept here between calls.
 */
#include "ReportHtml.h"

#include "ReportVerdict.h"
#include "RussianDate.h"
#include "data/DayDate.h"
#include "data/FirmwareGeneration.h"
#include "data/KeyEntryText.h"
#include "data/KiloOhmsText.h"
#include "data/Text1251.h"

#include <QStringList>
#include <algorithm>

namespace k5t {

namespace {

// In days, so 0.001 is 86.4 seconds. A programming date no greater than this counts as never set,
// which avoids comparing a double with zero exactly.
constexpr double kUsedDateThreshold = 0.001;
// 210 mm less 15 mm on either side leaves 180 mm, and 180 / 25.4 * 96 is about 680. It has to
// follow kPaperMarginMm in CommissioningReport.cpp if that changes, or the chart will no longer
// fill the width.
constexpr int kContentWidth = 680;  // A4 less the margins, in layout units

// Without this a '<' in an object's name or in a message would be read as the start of a tag and
// text would vanish from the report.
QString escaped(const QString& text)
{
    return text.toHtmlEscaped();
}

QString section(const QString& title)
{
    return QStringLiteral("<h3 style=\"margin-top:8px; margin-bottom:4px\">%1</h3>").arg(title);
}

// Takes the cells as finished HTML and does not escape them. Tag and cell go in with one arg()
// call, which makes a single pass, so a cell that itself contains %1 is left as it is.
QString row(const QStringList& cells, bool header = false)
{
    const QString tag = header ? QStringLiteral("th") : QStringLiteral("td");
    QString html = QStringLiteral("<tr>");
    for (const QString& cell : cells)
        html += QStringLiteral("<%1>%2</%1>").arg(tag, cell);
    return html + QStringLiteral("</tr>");
}

// Expects complete rows as made by row(); the signatures have a table of their own because they
// need one without borders.
QString table(const QString& rows)
{
    return QStringLiteral(
               "<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" "
               "style=\"border-collapse:collapse\" width=\"100%\">")
           + rows + QStringLiteral("</table>");
}

QString paragraph(const QString& text)
{
    return QStringLiteral("<p style=\"margin:2px 0\">%1</p>").arg(text);
}

QString sessionLine(const ControlSession& session)
{
    const QDateTime start = sessionMoment(session.startedAtMs);
    QString line = QStringLiteral("Проверка: %1, с %2")
                       .arg(russianDateText(start.date()), russianTimeText(start.time()));
    // An end of 0 means that none is recorded, as in checkCompleteness. Subtracting the start from
    // it would give a negative duration, so the line says that the check goes on instead.
    if (session.endedAtMs > 0) {
        line += QStringLiteral(" до %1 (%2)")
                    .arg(russianTimeText(sessionMoment(session.endedAtMs).time()),
                         russianDurationText(session.endedAtMs - session.startedAtMs));
    } else {
        line += QStringLiteral(" (продолжается)");
    }
    return line;
}

// The card's setting, and beside it the version the device itself told at its latest read-back.
QString firmwareText(const CommissioningFacts& facts)
{
    const QString setting = firmwareGenerationText(facts.card.firmwareVersion);
    // With no read-back, or one that told no version, the card's setting stands alone, and the
    // note that it comes from the card is dropped since there is nothing to tell it from.
    if (!facts.readBack || facts.readBack->deviceVersion.isEmpty())
        return setting;
    return QStringLiteral("%1 (в карточке); УОО сообщило версию %2")
        .arg(setting, escaped(facts.readBack->deviceVersion));
}

// The verdict first, so that a failed check can never be taken for a passed one at a glance;
// then what failed, each with why.
QString verdictSection(const CommissioningFacts& facts)
{
    // The list of failures alone decides the verdict and its colour; nothing is worked out from
    // the session here. Whoever fills the facts must therefore have the list complete before the
    // report is made, because an empty one reads as passed.
    const bool passed = facts.failures.empty();
    QString html = QStringLiteral(
                       "<p style=\"margin:0; font-size:11pt; font-weight:bold; "
                       "color:%1\">%2</p>")
                       .arg(passed ? QStringLiteral("#1c7c32") : QStringLiteral("#b3261e"),
                            checkVerdictText(facts.failures.size()));
    if (passed)
        return html;
    QString rows = row({QStringLiteral("Пункт"), QStringLiteral("Причина")}, true);
    for (const FailedItem& failure : facts.failures)
        rows += row({escaped(failure.item), escaped(failure.reason)});
    // The empty paragraph keeps a gap between this table and the session's line, which
    // headerSection puts right after it.
    return html + table(rows) + QStringLiteral("<p style=\"margin:4px 0 0 0\"></p>");
}

QString headerSection(const CommissioningFacts& facts)
{
    const Card& card = facts.card;
    QString rows;
    rows += row({QStringLiteral("Объект"), escaped(fieldText(card.objectName))});
    rows += row({QStringLiteral("Адрес"), escaped(fieldText(card.objectAddress))});
    rows += row({QStringLiteral("Код УО"), QString::number(card.deviceCode)});
    rows += row({QStringLiteral("Номер карточки"), escaped(fieldText(card.cardNumber))});
    rows += row({QStringLiteral("Версия прошивки"), firmwareText(facts)});
    return QStringLiteral(
               "<h2 align=\"center\" style=\"margin:0; font-size:14pt\">"
               "Отчёт о проверке УОО К5Т</h2>")
           + verdictSection(facts) + paragraph(sessionLine(facts.session)) + table(rows);
}

// Keeps three cases apart: no read-back at all, one that agrees with the card, and one that
// differs, with the number of differences. The first must not look like agreement, so it is tested
// before anything is read from the value.
QString readBackText(const std::optional<ReadBackComparison>& readBack)
{
    if (!readBack)
        return QStringLiteral("считываний этого УОО в журнале нет");
    const QString when = russianDateTimeText(sessionMoment(readBack->readAtMs));
    if (readBack->differences == 0)
        return QStringLiteral("%1: совпадает с карточкой").arg(when);
    return QStringLiteral("%1: отличается от карточки (отличий: %2)")
        .arg(when)
        .arg(readBack->differences);
}

// A number of days that cannot be turned into a date and time gives an empty cell; the row itself
// stays.
QString storedDateText(double days)
{
    const std::optional<WallClock> stored = wallClockFromDays(days);
    return stored ? russianDateTimeText(stored->date, stored->time) : QString();
}

QString programmingSection(const CommissioningFacts& facts)
{
    const Card& card = facts.card;
    // Decides both rows below together, so that an ID is not shown beside the words that the
    // device was never programmed.
    const bool programmed = card.programmedAt > kUsedDateThreshold;
    QString rows;
    rows += row(
        {QStringLiteral("Дата последнего программирования"),
         programmed ? storedDateText(card.programmedAt) : QStringLiteral("не программировалось")});
    // Four hexadecimal digits, padded with zeros and in capitals: 171 is printed as 00AB.
    rows +=
        row({QStringLiteral("Идентификатор программирования (ID)"),
             programmed ? QStringLiteral("%1").arg(card.progId, 4, 16, QLatin1Char('0')).toUpper()
                        : QStringLiteral("—")});
    rows += row({QStringLiteral("Последнее считывание УОО"), readBackText(facts.readBack)});
    return section(QStringLiteral("Программирование")) + table(rows);
}

QString loopsSection(const CommissioningFacts& facts)
{
    QString html = section(QStringLiteral("Шлейфы"));
    const auto figures = loopFigures(facts.session);
    // Without figures the section ends with this sentence, and the chart is left out too, even if
    // the facts hold one.
    if (!figures)
        return html + paragraph(QStringLiteral("УОО не сообщило состояние шлейфов."));
    QString rows = row({QStringLiteral("Шлейф"), QStringLiteral("Последнее"),
                        QStringLiteral("Наименьшее"), QStringLiteral("Наибольшее")},
                       true);
    for (std::size_t loop = 0; loop < figures->size(); ++loop) {
        const LoopFigures& f = (*figures)[loop];
        rows += row({QString::number(loop + 1), loopValueText(f.last), loopValueText(f.lowest),
                     loopValueText(f.highest)});
    }
    html += table(rows);
    if (!facts.loopChart.isNull()) {
        // Keeps the picture's proportions at the fixed width: 1360 by 480 becomes 680 by 240.
        // Multiplying before dividing matters in whole numbers, as 480 / 1360 alone would be 0.
        // The null test above also keeps the divisor from being zero.
        const int height = facts.loopChart.height() * kContentWidth / facts.loopChart.width();
        html += QStringLiteral(
                    "<p style=\"margin-top:6px\"><img src=\"%1\" width=\"%2\" "
                    "height=\"%3\"></p>")
                    .arg(loopChartResource().toString())
                    .arg(kContentWidth)
                    .arg(height);
    }
    return html;
}

// Bits 0 to 4 have names of their own and any other bit is named as the SIM choice, the same split
// that kLastOutputBit makes. A new output has to be added in both places, or it will be reported
// as the SIM.
QString outputName(int bit)
{
    switch (bit) {
    case 0: return QStringLiteral("Реле 1");
    case 1: return QStringLiteral("Зуммер");
    case 2: return QStringLiteral("Диод Охрана");
    case 3: return QStringLiteral("Диод ЗУ Красный");
    case 4: return QStringLiteral("Диод ЗУ Зеленый");
    default: return QStringLiteral("Выбор SIM (SIM 2)");
    }
}

constexpr int kLastOutputBit = 4;  // the five outputs; bit 7 is the SIM

// What the installer said of an output held on for him.
QString inspectionText(const OutputFigures& output)
{
    // An output is judged by looking at it, the SIM by whether the console got a message, so the
    // same answer needs different words.
    const bool sim = output.bit > kLastOutputBit;
    switch (output.answer) {
    case InstallerAnswer::Works:
        return sim ? QStringLiteral("пульт получил сообщение") : QStringLiteral("работает");
    case InstallerAnswer::DoesNotWork:
        return sim ? QStringLiteral("пульт не получил сообщение") : QStringLiteral("не работает");
    case InstallerAnswer::NotInspected: return QStringLiteral("подтверждено УОО, не осмотрено");
    case InstallerAnswer::None: break;
    }
    return QStringLiteral("не осматривался");
}

QString outputsSection(const CommissioningFacts& facts)
{
    QString html = section(QStringLiteral("Выходы"));
    const std::vector<OutputFigures> figures = outputFigures(facts.session);
    if (figures.empty())
        return html + paragraph(QStringLiteral("Выходы не переключались."));
    QString rows = row({QStringLiteral("Выход"), QStringLiteral("Включение"),
                        QStringLiteral("Выключение"), QStringLiteral("Осмотр на месте")},
                       true);
    // One never switched on was not checked, whatever a blanket "all off" confirmed for it.
    for (const OutputFigures& output : figures) {
        // Shows the output as unchecked on both sides even if its switching off was confirmed, say
        // 1 of 1. The SIM's bit is exempt: its row gives the counts as they are, with a dash for a
        // side never commanded.
        if (output.bit <= kLastOutputBit && output.on.commanded == 0)
            rows += row({outputName(output.bit), QStringLiteral("не проверялся"),
                         QStringLiteral("не проверялся"), QStringLiteral("—")});
        else
            rows += row({outputName(output.bit), switchCountText(output.on),
                         switchCountText(output.off), inspectionText(output)});
    }
    return html + table(rows);
}

// A state answer showing SIM 2 proves the switch, not a message sent over it: only the installer,
// told by the console, can say that.
QString simTwoText(const CommissioningFacts& facts)
{
    // The device's own answers come first: if none showed SIM 2, the installer's answer is not
    // consulted at all.
    if (!simSeen(facts.session, 2))
        return QStringLiteral("не наблюдалась");
    const QString switched = QStringLiteral("переход на SIM 2 подтверждён УОО");
    const auto figures = outputFigures(facts.session);
    const auto sim = std::find_if(figures.begin(), figures.end(),
                                  [](const OutputFigures& f) { return f.bit > kLastOutputBit; });
    // The figures may have no entry for the SIM, for instance when it was never switched by
    // command. That counts as no answer, and the end iterator is not dereferenced.
    switch (sim == figures.end() ? InstallerAnswer::None : sim->answer) {
    case InstallerAnswer::Works:
        return switched + QStringLiteral("; пульт получил сообщение по SIM 2");
    case InstallerAnswer::DoesNotWork:
        return switched + QStringLiteral("; пульт не получил сообщение по SIM 2");
    case InstallerAnswer::NotInspected: return QStringLiteral("подтверждено УОО, не осмотрено");
    case InstallerAnswer::None: break;
    }
    return switched + QStringLiteral("; получение сообщения пультом не проверялось");
}

QString simOneText(const CommissioningFacts& facts)
{
    // The stronger finding is tested first. With SIM 1, SIM 2, SIM 1 seen in turn the return is
    // reported; with SIM 1 and then SIM 2 only, SIM 1 is merely called active. In the other order
    // the return would never be printed, since SIM 1 has been seen in both cases.
    if (simOneSeenAfterSimTwo(facts.session))
        return QStringLiteral("возврат на SIM 1 подтверждён УОО");
    return simSeen(facts.session, 1) ? QStringLiteral("активна по ответам УОО")
                                     : QStringLiteral("не наблюдалась");
}

QString simSection(const CommissioningFacts& facts)
{
    const QString rows = row({QStringLiteral("SIM 1"), simOneText(facts)})
                         + row({QStringLiteral("SIM 2"), simTwoText(facts)});
    return section(QStringLiteral("SIM")) + table(rows);
}

QString keysSection(const CommissioningFacts& facts)
{
    QString html = section(QStringLiteral("Ключи"));
    // The rows come from the card matched with the session, so a bound key that was not presented
    // still gets a row saying so.
    const std::vector<BoundKeyFigures> bound = boundKeyFigures(facts.card, facts.session);
    if (bound.empty()) {
        html += paragraph(QStringLiteral("В карточке нет привязанных ключей."));
    } else {
        QString rows = row({QStringLiteral("Абонент"), QStringLiteral("Код ключа"),
                            QStringLiteral("Во время проверки")},
                           true);
        for (const BoundKeyFigures& key : bound) {
            rows += row({subscriberTableText(key.subscriber), keyCodeDisplayText(key.code),
                         key.seen ? QStringLiteral("поднесён") : QStringLiteral("не поднесён")});
        }
        html += table(rows);
    }
    // Independent of the bound keys above: a card without any can still have strangers listed.
    // When there are none, the heading is left out as well.
    const std::vector<StrangerKeyFigures> strangers = strangerKeyFigures(facts.session);
    if (!strangers.empty()) {
        html += paragraph(QStringLiteral("<b>Ключи, не привязанные к карточке:</b>"));
        QString rows = row({QStringLiteral("Код ключа"), QStringLiteral("Абонент"),
                            QStringLiteral("Поднесён, раз")},
                           true);
        for (const StrangerKeyFigures& key : strangers) {
            rows += row({keyCodeDisplayText(key.code), QStringLiteral("не привязан к карточке"),
                         QString::number(key.timesSeen)});
        }
        html += table(rows);
    }
    return html;
}

// The totals close the section: a short table that can always go over to the signatures' page,
// however long the list of messages above it (ReportSections).
QString linkSection(const CommissioningFacts& facts)
{
    const LinkFigures figures = linkFigures(facts.session);
    QString html = section(QStringLiteral("Связь"));
    // The table of messages appears only when there are some, so a check without problems shows
    // just the totals. The empty paragraph after it keeps the two tables apart.
    if (!facts.session.problems.empty()) {
        QString problems = row({QStringLiteral("Сообщение"), QStringLiteral("Раз")}, true);
        for (const LinkProblem& problem : facts.session.problems)
            problems += row({escaped(problem.text), QString::number(problem.count)});
        html += table(problems) + QStringLiteral("<p style=\"margin:4px 0 0 0\"></p>");
    }
    QString rows;
    rows += row({QStringLiteral("Ответов УОО"), QString::number(figures.answers)});
    rows += row({QStringLiteral("Таймаутов"), QString::number(figures.timeouts)});
    rows += row({QStringLiteral("Ошибок"), QString::number(figures.errors)});
    return html + table(rows);
}

// Gives two table rows, the lines to write on and the captions under them, and not a whole table:
// the caller must put them inside one. The widths of the first row add up to 100%.
QString signatureLine(const QString& who)
{
    return QStringLiteral(
               "<tr><td width=\"22%\">%1</td>"
               "<td width=\"48%\">______________________________</td>"
               "<td width=\"30%\">__________________</td></tr>"
               "<tr><td></td><td><small>фамилия, имя, отчество</small></td>"
               "<td><small>подпись</small></td></tr>")
        .arg(who);
}

QString signatureSection(const CommissioningFacts& facts)
{
    // The date printed here is that of the report, madeAtMs, which may be much later than the
    // check's own times in the header.
    return section(QStringLiteral("Подписи"))
           + paragraph(QStringLiteral("Отчёт составлен %1.")
                           .arg(russianDateTimeText(sessionMoment(facts.madeAtMs))))
           + QStringLiteral(
               "<table width=\"100%\" cellspacing=\"0\" cellpadding=\"5\" "
               "style=\"margin-top:8px\">")
           + signatureLine(QStringLiteral("Монтажник")) + signatureLine(QStringLiteral("Заказчик"))
           + QStringLiteral("</table>");
}

}  // namespace

// A key into the document's own resources, not a place to load from. commissioningReport stores
// the picture under it and loopsSection names it in the image, so both must take it from here.
QUrl loopChartResource()
{
    return QUrl(QStringLiteral("k5t-report:loop-chart.png"));
}

QString loopValueText(std::uint16_t ohms)
{
    return kiloOhmsText(ohms);
}

// Words the count by how often the switch was commanded: never gives a dash, once gives a plain
// yes or no without numbers, and more gives both numbers, as in 2 of 3. None confirmed out of
// several has its own wording, so that it does not begin like a success.
QString switchCountText(const SwitchCount& count)
{
    if (count.commanded == 0)
        return QStringLiteral("—");
    if (count.commanded == 1)
        return count.confirmed == 1 ? QStringLiteral("подтверждено")
                                    : QStringLiteral("не подтверждено");
    if (count.confirmed == 0)
        return QStringLiteral("не подтверждено ни разу из %1").arg(count.commanded);
    return QStringLiteral("подтверждено %1 из %2").arg(count.confirmed).arg(count.commanded);
}

// The link comes directly before the signatures because its closing table is meant to move to
// their page with them; a section put between the two would break that.
QString reportHtml(const CommissioningFacts& facts)
{
    return QStringLiteral("<html><body>") + headerSection(facts) + programmingSection(facts)
           + loopsSection(facts) + outputsSection(facts) + simSection(facts) + keysSection(facts)
           + linkSection(facts) + signatureSection(facts) + QStringLiteral("</body></html>");
}

}  // namespace k5t
