#pragma once

#include <QStyledItemDelegate>

#include <functional>

namespace k5t {

// Hands the painting of every cell of a grid to its window, which knows what each cell means.
class CellPainterDelegate final : public QStyledItemDelegate {
public:
    using Painter = std::function<void(QPainter& painter, const QStyleOptionViewItem& option,
                                       int column, int row)>;

    CellPainterDelegate(Painter painter, QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    Painter m_painter;
};

}  // namespace k5t
