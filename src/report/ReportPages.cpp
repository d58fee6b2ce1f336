#include "ReportPages.h"

#include "data/Text1251.h"

#include <QPagedPaintDevice>
#include <QPainter>
#include <QTextDocument>
#include <QTextFrame>

namespace k5t {

namespace {

// Layout units are those of a 96 dpi screen, as in the report's own layout.
constexpr double kPagesLayoutDpi = 96.0;
constexpr double kPagesMmPerInch = 25.4;
constexpr int kHeadPixelSize = 10;  // about 7.5 pt

double pagesMmToLayout(double mm)
{
    return mm / kPagesMmPerInch * kPagesLayoutDpi;
}

// The head of one page: the heading on the left, the page's number on the right, a rule below.
void paintPageHead(QPainter& painter, const QTextDocument& report, const QString& heading, int page,
                   int pageCount)
{
    const QTextFrameFormat frame = report.rootFrame()->frameFormat();
    const double width = report.pageSize().width() - frame.leftMargin() - frame.rightMargin();
    const double headHeight = pagesMmToLayout(kReportHeadMm);
    const QRectF band(frame.leftMargin(), frame.topMargin() - headHeight, width, headHeight * 0.7);
    QFont font = report.defaultFont();
    font.setPixelSize(kHeadPixelSize);
    painter.setFont(font);
    painter.setPen(Qt::black);
    const QString number = reportPageNumberText(page, pageCount);
    const double numberWidth = painter.fontMetrics().horizontalAdvance(number) + kHeadPixelSize;
    const QString fitted = painter.fontMetrics().elidedText(
        heading, Qt::ElideRight, static_cast<int>(band.width() - numberWidth));
    painter.drawText(band, Qt::AlignLeft | Qt::AlignBottom, fitted);
    painter.drawText(band, Qt::AlignRight | Qt::AlignBottom, number);
    painter.drawLine(QPointF(band.left(), band.bottom() + 2),
                     QPointF(band.right(), band.bottom() + 2));
}

}  // namespace

QString reportPageHeading(const CommissioningFacts& facts)
{
    QString object = fieldText(facts.card.objectName).trimmed();
    if (object.isEmpty())
        object = QStringLiteral("объект без названия");
    return QStringLiteral("%1 · УОО %2 · карточка № %3")
        .arg(object)
        .arg(facts.card.deviceCode)
        .arg(fieldText(facts.card.cardNumber).trimmed());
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
    const QString heading = report.metaInformation(QTextDocument::DocumentTitle);
    for (int index = 0; index < pageCount; ++index) {
        if (index > 0)
            (void)device.newPage();
        const QRectF view(0, index * page.height(), page.width(), page.height());
        painter.save();
        painter.translate(0, -view.top());
        report.drawContents(&painter, view);
        painter.restore();
        paintPageHead(painter, report, heading, index + 1, pageCount);
    }
}

}  // namespace k5t
