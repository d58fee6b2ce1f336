#pragma once

#include <QString>
#include <QTableWidgetItem>

namespace k5t {

// A table cell that also shows its text as a tooltip, so a value cut off by a narrow column can
// still be read whole.
inline QTableWidgetItem* wholeTextCell(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setToolTip(text);
    return item;
}

}  // namespace k5t
