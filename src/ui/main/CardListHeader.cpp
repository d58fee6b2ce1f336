/*
 * Measures the table's title row from what its model reports for each section. Once a fixed height
 * is set, sizeHint() answers from it without asking any section. sectionSizeFromContents() fills a
 * style option with the title's text, font and icon and lets the widget style turn that into a
 * size.
 */
#include "CardListHeader.h"

#include <QIcon>
#include <QPixmap>
#include <QStyleOptionHeader>

namespace k5t {

CardListHeader::CardListHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsClickable(true);
    setHighlightSections(false);
}

QSize CardListHeader::sizeHint() const
{
    // Equal limits mean setFixedHeight() has been called; until then the base class measures in
    // its usual way.
    if (minimumHeight() != maximumHeight())
        return QHeaderView::sizeHint();
    return {length(), maximumHeight()};
}

// As Qt's own measure, but in the header's font as it is.
QSize CardListHeader::sectionSizeFromContents(int logicalIndex) const
{
    ensurePolished();
    const QVariant sizeHint = model()->headerData(logicalIndex, orientation(), Qt::SizeHintRole);
    if (sizeHint.isValid())
        return qvariant_cast<QSize>(sizeHint);
    QStyleOptionHeader option;
    initStyleOption(&option);
    option.section = logicalIndex;
    // A model that reports no font for the section leaves the header's own font in force.
    const QVariant face = model()->headerData(logicalIndex, orientation(), Qt::FontRole);
    option.fontMetrics =
        QFontMetrics(face.canConvert<QFont>() ? qvariant_cast<QFont>(face) : font());
    option.text = model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString();
    const QVariant decoration =
        model()->headerData(logicalIndex, orientation(), Qt::DecorationRole);
    option.icon = qvariant_cast<QIcon>(decoration);
    if (option.icon.isNull())
        option.icon = qvariant_cast<QPixmap>(decoration);
    // Room for the arrow is reserved whichever way it points, so reversing the sort does not
    // change the width.
    if (isSortIndicatorShown())
        option.sortIndicator = QStyleOptionHeader::SortDown;
    return style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), this);
}

}  // namespace k5t
