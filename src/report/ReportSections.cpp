#include "ReportSections.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <vector>

namespace k5t {

namespace {

// The report's sections are its third-level headings (ReportHtml).
constexpr int kSectionHeadingLevel = 3;

void setPageBreakBefore(const QTextBlock& block, bool breakBefore)
{
    QTextBlockFormat format = block.blockFormat();
    format.setPageBreakPolicy(breakBefore ? QTextFormat::PageBreak_AlwaysBefore
                                          : QTextFormat::PageBreak_Auto);
    QTextCursor(block).setBlockFormat(format);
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

}  // namespace

void keepSectionsOnOnePage(QTextDocument& report)
{
    const std::vector<QTextBlock> headings = sectionHeadings(report);
    for (const QTextBlock& heading : headings)
        setPageBreakBefore(heading, false);
    const double pageHeight = report.pageSize().height();
    QAbstractTextDocumentLayout& layout = *report.documentLayout();
    // In order: a section moved to the next page moves every later one with it.
    for (std::size_t i = 0; i < headings.size(); ++i) {
        const double top = layout.blockBoundingRect(headings[i]).top();
        const double bottom = i + 1 < headings.size()
                                  ? layout.blockBoundingRect(headings[i + 1]).top()
                                  : layout.blockBoundingRect(report.lastBlock()).bottom();
        const bool runsOver =
            static_cast<int>(top / pageHeight) != static_cast<int>((bottom - 1) / pageHeight);
        if (runsOver && bottom - top < pageHeight)
            setPageBreakBefore(headings[i], true);
    }
}

}  // namespace k5t
