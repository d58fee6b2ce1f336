#pragma once

#include "WholeTextCell.h"
#include "records/CardComparison.h"

#include <QTableWidget>

#include <vector>

namespace k5t {

// A comparison of two versions of a card, one row per part that differs: its label, its value on
// the one side and on the other. The table is hidden when nothing differs.
inline void showDifferences(QTableWidget& table, const std::vector<FieldDifference>& differences)
{
    table.setRowCount(int(differences.size()));
    for (int row = 0; row < int(differences.size()); ++row) {
        const FieldDifference& difference = differences[std::size_t(row)];
        table.setItem(row, 0, wholeTextCell(difference.part->label));
        table.setItem(row, 1, wholeTextCell(difference.cardText));
        table.setItem(row, 2, wholeTextCell(difference.deviceText));
    }
    table.setVisible(!differences.empty());
}

}  // namespace k5t
