/*
 * Prints a laid-out report on a paged device: each page's slice of the document first, then a head
 * naming the object, device and card on the left and the page number on the right. The head
 * travels inside the document as two dynamic properties, written by setReportPageHead and read
 * back by printReportPages, so it has to be set before printing. Drawing is done in 96 dpi layout
 * units, and a single painter scale turns them into device pixels.
 */
#include "ReportPages.h"

#include "data/Text1251.h"

#include <QFontMetrics>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QTextDocument>
#include <QTextFrame>

#include <algorithm>

namespace k5t {

namespace {

// Layout units are those of a 96 dpi screen, as in the report's own layout.
constexpr double kPagesLayoutDpi = 96.0;
constexpr double kPagesMmPerInch = 25.4;
constexpr int kHeadPixelSize = 10;  // about 7.5 pt
const char* const kHeadObjectProperty = "k5tPageHeadObject";
const char* const kHeadKeptProperty = "k5tPageHeadKept";

double pagesMmToLayout(double mm)
{
    return mm / kPagesMmPerInch * kPagesLayoutDpi;
}

ReportPageHead headOf(const QTextDocument& report)
{
    // A property that was never set reads as an empty string, so a report without a head prints
    // just the page number.
    return {report.property(kHeadObjectProperty).toString(),
            report.property(kHeadKeptProperty).toString()};
}

// The head with the object's name shortened to leave `width` room for the whole of the rest.
QString fittedHead(const ReportPageHead& head, const QFontMetrics& metrics, int width)
{
    // The kept part is measured first and the object gets what remains. If nothing remains, the
    // width is held at 0 and the kept part is still appended whole.
    const int objectWidth = width - metrics.horizontalAdvance(head.kept);
    return metrics.elidedText(head.object, Qt::ElideRight, std::max(0, objectWidth)) + head.kept;
}

// The head of one page: whom it is about on the left, the page's number on the right, a rule
// below.
void paintPageHead(QPainter& painter, const QTextDocument& report, const ReportPageHead& head,
                   int page, int pageCount)
{
    const QTextFrameFormat frame = report.rootFrame()->frameFormat();
    const double width = report.pageSize().width() - frame.leftMargin() - frame.rightMargin();
    const double headHeight = pagesMmToLayout(kReportHeadMm);
    // The band sits inside the top margin. 8 mm is about 30 units, so it is about 21 high and ends
    // some 9 above the text, which leaves room for the rule 2 units below it.
    const QRectF band(frame.leftMargin(), frame.topMargin() - headHeight, width, headHeight * 0.7);
    QFont font = report.defaultFont();
    font.setPixelSize(kHeadPixelSize);
    painter.setFont(font);
    painter.setPen(Qt::black);
    const QString number = reportPageNumberText(page, pageCount);
    // The extra 10 units keep a gap between the shortened object line and the number.
    const double numberWidth = painter.fontMetrics().horizontalAdvance(number) + kHeadPixelSize;
    const QString fitted =
        fittedHead(head, painter.fontMetrics(), static_cast<int>(band.width() - numberWidth));
    painter.drawText(band, Qt::AlignLeft | Qt::AlignBottom, fitted);
    painter.drawText(band, Qt::AlignRight | Qt::AlignBottom, number);
    painter.drawLine(QPointF(band.left(), band.bottom() + 2),
                     QPointF(band.right(), band.bottom() + 2));
}

}  // namespace

ReportPageHead reportPageHead(const CommissioningFacts& facts)
{
    QString object = fieldText(facts.card.objectName).trimmed();
    if (object.isEmpty())
        object = QStringLiteral("объект без названия");
    return {object, QStringLiteral(" · УОО %1 · карточка № %2")
                        .arg(facts.card.deviceCode)
                        .arg(fieldText(facts.card.cardNumber).trimmed())};
}

void setReportPageHead(QTextDocument& report, const ReportPageHead& head)
{
    report.setProperty(kHeadObjectProperty, head.object);
    report.setProperty(kHeadKeptProperty, head.kept);
}

QString reportPageNumberText(int page, int pageCount)
{
    return QStringLiteral("стр. %1 из %2").arg(page).arg(pageCount);
}

void printReportPages(QTextDocument& report, QPagedPaintDevice& device)
{
    QPainter painter(&device);
    const double scale = device.logicalDpiY() / kPagesLayoutDpi;
    painter.scale(scale, scale);
    const QSizeF page = report.pageSize();
    const int pageCount = report.pageCount();
    const ReportPageHead head = headOf(report);
    for (int index = 0; index < pageCount; ++index) {
        // The device starts with its first page open; a new page before index 0 would leave a
        // blank sheet.
        if (index > 0)
            (void)device.newPage();
        const QRectF view(0, index * page.height(), page.width(), page.height());
        painter.save();
        // With pages 1000 high, index 1 starts at y = 1000 and is moved up by 1000. The restore
        // undoes this, as the head is placed in single-page coordinates.
        painter.translate(0, -view.top());
        report.drawContents(&painter, view);
        painter.restore();
        paintPageHead(painter, report, head, index + 1, pageCount);
    }
}

}  // namespace k5t
