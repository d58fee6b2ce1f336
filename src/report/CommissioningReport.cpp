/*
 * Turns the facts of a check into a laid-out text document and writes such a document to a PDF
 * file. commissioningReport fills the document from HTML and fits it to A4; fitReportToPage can be
 * run again for another page, as saveReportPdf does before printing.
 */
#include "CommissioningReport.h"

#include "ReportHtml.h"
#include "ReportPages.h"
#include "ReportSections.h"

#include <QPdfWriter>
#include <QSaveFile>
#include <QTextDocument>
#include <QTextFrame>

namespace k5t {

namespace {

// Layout units are those of a 96 dpi screen; printing scales them to the device.
constexpr double kLayoutDpi = 96.0;
constexpr double kPointsPerInch = 72.0;
constexpr double kPaperMarginMm = 15.0;
constexpr double kMmPerInch = 25.4;
constexpr int kPdfDpi = 300;
constexpr double kHeadGapMm = 2.0;

double mmToLayout(double mm)
{
    return mm / kMmPerInch * kLayoutDpi;
}

}  // namespace

std::unique_ptr<QTextDocument> commissioningReport(const CommissioningFacts& facts)
{
    auto report = std::make_unique<QTextDocument>();
    report->setUndoRedoEnabled(false);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(9);
    report->setDefaultFont(font);
    // Stored under the same URL that the HTML's image names; loopsSection makes the same null
    // test, so picture and reference come together.
    if (!facts.loopChart.isNull())
        report->addResource(QTextDocument::ImageResource, loopChartResource(), facts.loopChart);
    report->setHtml(reportHtml(facts));
    setReportPageHead(*report, reportPageHead(facts));
    fitReportToPage(*report, a4ReportPage());
    return report;
}

QPageLayout a4ReportPage()
{
    // Zero margins make the whole sheet printable, so fitReportToPage adds the paper's margin in
    // full.
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF());
}

void fitReportToPage(QTextDocument& report, const QPageLayout& page)
{
    // Points become layout units by 96 / 72: A4's 595 by 842 points give about 793 by 1123.
    const QRectF printable = page.paintRect(QPageLayout::Point);
    const double scale = kLayoutDpi / kPointsPerInch;
    report.setPageSize(printable.size() * scale);
    // What the printer leaves blank already counts towards the paper's margin.
    const QMarginsF blank = page.margins(QPageLayout::Millimeter);
    QTextFrameFormat frame = report.rootFrame()->frameFormat();
    // A printer leaving 4 mm blank gets 11 mm more, about 41.6 units; one leaving 20 mm gets 0 and
    // not a negative margin.
    frame.setLeftMargin(mmToLayout(std::max(0.0, kPaperMarginMm - blank.left())));
    frame.setRightMargin(mmToLayout(std::max(0.0, kPaperMarginMm - blank.right())));
    // The page's head sits in the top margin, which is never less than the head needs.
    frame.setTopMargin(
        mmToLayout(std::max(kReportHeadMm + kHeadGapMm, kPaperMarginMm - blank.top())));
    frame.setBottomMargin(mmToLayout(std::max(0.0, kPaperMarginMm - blank.bottom())));
    report.rootFrame()->setFrameFormat(frame);
    // Comes last, because page size and margins decide where the pages break.
    keepSectionsOnOnePage(report);
}

QString saveReportPdf(QTextDocument& report, const QString& path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    {
        // The block destroys the writer before commit(), so nothing writes to the file afterwards.
        QPdfWriter writer(&file);
        writer.setResolution(kPdfDpi);
        writer.setPageLayout(a4ReportPage());
        writer.setTitle(QStringLiteral("Отчёт о проверке УОО"));
        writer.setCreator(QStringLiteral("К5Т"));
        // The document may have been fitted to a printer's page before; this makes it match the
        // writer's layout again.
        fitReportToPage(report, a4ReportPage());
        printReportPages(report, writer);
    }
    // Until commit() succeeds, an existing file at the path stays as it was; a write error earlier
    // on makes it fail here.
    if (!file.commit())
        return file.errorString();
    return {};
}

}  // namespace k5t
