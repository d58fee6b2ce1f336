/*
 * Passes each cell's painting to the callback given at construction, as plain column and row
 * numbers, and keeps its painter changes from leaking into other cells.
 */
#include "CellPainterDelegate.h"

#include <QPainter>

namespace k5t {

CellPainterDelegate::CellPainterDelegate(Painter painter, QObject* parent)
    : QStyledItemDelegate(parent), m_painter(std::move(painter))
{}

void CellPainterDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const
{
    painter->save();
    m_painter(*painter, option, index.column(), index.row());
    painter->restore();
}

}  // namespace k5t
