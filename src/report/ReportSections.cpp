#include "ReportSections.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <vector>

namespace k5t {

namespace {

// The report's sections are its third-level headings (ReportHtml); the last is the signatures.
constexpr int kSectionHeadingLevel = 3;

void setPageBreakBefore(const QTextBlock& block, bool breakBefore)
{
    QTextBlockFormat format = block.blockFormat();
    format.setPageBreakPolicy(breakBefore ? QTextFormat::PageBreak_AlwaysBefore
                                          : QTextFormat::PageBreak_Auto);
    QTextCursor(block).setBlockFormat(format);
}

// A layout for another page size starts from no breaks at all.
void clearPageBreaks(QTextDocument& report)
{
    for (QTextBlock block = report.begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().pageBreakPolicy() != QTextFormat::PageBreak_Auto)
            setPageBreakBefore(block, false);
    }
    for (QTextFrame* frame : report.rootFrame()->childFrames()) {
        QTextFrameFormat format = frame->frameFormat();
        if (format.pageBreakPolicy() == QTextFormat::PageBreak_Auto)
            continue;
        format.setPageBreakPolicy(QTextFormat::PageBreak_Auto);
        frame->setFrameFormat(format);
    }
}

std::vector<QTextBlock> sectionHeadings(QTextDocument& report)
{
    std::vector<QTextBlock> headings;
    for (QTextBlock block = report.begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().headingLevel() == kSectionHeadingLevel)
            headings.push_back(block);
    }
    return headings;
}

class Pages {
public:
    explicit Pages(QTextDocument& report)
        : m_layout(*report.documentLayout()), m_height(report.pageSize().height())
    {}

    [[nodiscard]] double top(const QTextBlock& block) const
    {
        return m_layout.blockBoundingRect(block).top();
    }
    [[nodiscard]] double bottom(const QTextBlock& block) const
    {
        return m_layout.blockBoundingRect(block).bottom();
    }
    [[nodiscard]] int pageAt(double y) const { return static_cast<int>(y / m_height); }
    [[nodiscard]] bool runsOver(double top, double bottom) const
    {
        return pageAt(top) != pageAt(bottom - 1);
    }
    [[nodiscard]] bool fitsOnOne(double top, double bottom) const
    {
        return bottom - top < m_height;
    }

private:
    QAbstractTextDocumentLayout& m_layout;
    double m_height;
};

// The last line of text above `block`.
QTextBlock lastLineBefore(const QTextBlock& block)
{
    for (QTextBlock line = block.previous(); line.isValid(); line = line.previous()) {
        if (!line.text().isEmpty())
            return line;
    }
    return {};
}

// The first line of the table that `line` is in, or the line itself outside a table.
QTextBlock startOfTableAt(const QTextBlock& line)
{
    const QTextTable* table = QTextCursor(line).currentTable();
    return table == nullptr ? line : table->firstCursorPosition().block();
}

// A table goes to the next page as a whole: a break in one of its cells would move that cell
// alone.
void startPageAt(const QTextBlock& line)
{
    QTextTable* table = QTextCursor(line).currentTable();
    if (table == nullptr) {
        setPageBreakBefore(line, true);
        return;
    }
    QTextTableFormat format = table->format();
    format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    table->setFormat(format);
}

// The signatures close the last section and never stand alone on a page: when the last section
// is too long to go over with them, its last table goes to their page, whole. The report keeps
// that table short.
void keepSignaturesWithWhatComesBefore(QTextDocument& report, const QTextBlock& signatures)
{
    const Pages pages(report);
    const QTextBlock before = lastLineBefore(signatures);
    if (!before.isValid())
        return;
    const double top = pages.top(startOfTableAt(before));
    const double end = pages.bottom(report.lastBlock());
    if (pages.runsOver(top, end) && pages.fitsOnOne(top, end))
        startPageAt(before);
}

}  // namespace

void keepSectionsOnOnePage(QTextDocument& report)
{
    clearPageBreaks(report);
    const std::vector<QTextBlock> headings = sectionHeadings(report);
    if (headings.empty())
        return;
    const Pages pages(report);
    // The last section and the signatures after it go as one. In order: a section moved to the
    // next page moves every later one with it.
    const std::size_t sections = headings.size() > 1 ? headings.size() - 1 : headings.size();
    for (std::size_t i = 0; i < sections; ++i) {
        const double top = pages.top(headings[i]);
        const double bottom =
            i + 1 < sections ? pages.top(headings[i + 1]) : pages.bottom(report.lastBlock());
        if (pages.runsOver(top, bottom) && pages.fitsOnOne(top, bottom))
            setPageBreakBefore(headings[i], true);
    }
    if (headings.size() > 1)
        keepSignaturesWithWhatComesBefore(report, headings.back());
}

}  // namespace k5t
