/*
 * Answers the table view's questions straight from the card database and keeps no copy of any
 * text. A model row is a slot index, and rowOfSlot() turns it into the number the user sees. The
 * database's cardChanged signal leads to refreshSlot(), which announces one row or, for kAllSlots,
 * resets the whole model.
 */
#include "CardListModel.h"

#include "CardListText.h"

#include <QApplication>
#include <QPalette>

namespace k5t {

CardListModel::CardListModel(const CardDatabase& database, QObject* parent)
    : QAbstractTableModel(parent), m_database(database)
{
    connect(&database, &CardDatabase::cardChanged, this, &CardListModel::refreshSlot);
}

int CardListModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and cells of a flat table have no children.
    return parent.isValid() ? 0 : kSlotCount;
}

int CardListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kCardListColumnCount;
}

QVariant CardListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const bool numberColumn = index.column() == 0;
    switch (role) {
    case Qt::DisplayRole:
        if (numberColumn)
            return QString::number(rowOfSlot(index.row()));
        return cardListCellText(m_database.card(index.row()), index.column());
    case Qt::BackgroundRole:
        // The number column is fixed like the title row, so it wears the same colour.
        return numberColumn ? QVariant(QApplication::palette().button()) : QVariant();
    case Qt::TextAlignmentRole: return numberColumn ? QVariant(Qt::AlignCenter) : QVariant();
    default: return {};
    }
}

QVariant CardListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return cardListColumnTitle(section);
    return QString::number(rowOfSlot(section));
}

Qt::ItemFlags CardListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

void CardListModel::refreshSlot(int slot)
{
    if (slot == CardDatabase::kAllSlots) {
        refreshAll();
        return;
    }
    if (!isValidSlot(slot))
        return;
    // Only the display role is named: colour and alignment depend on the column alone, so a
    // changed card cannot alter them.
    emit dataChanged(index(slot, 0), index(slot, kCardListColumnCount - 1), {Qt::DisplayRole});
}

// A reset makes the view drop its current row and selection, so a caller that needs a current card
// must select it again afterwards.
void CardListModel::refreshAll()
{
    beginResetModel();
    endResetModel();
}

}  // namespace k5t
