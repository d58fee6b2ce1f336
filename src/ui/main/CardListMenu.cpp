/*
 * Catches context-menu events on their way to the list and answers them with one menu built at
 * construction. A mouse request first moves the current row, so that the chosen action finds the
 * clicked card current; any other request opens the menu at the row that is already current.
 */
#include "CardListMenu.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QTableView>

namespace k5t {

CardListMenu::CardListMenu(QTableView& list, const std::vector<QAction*>& actions)
    : QObject(&list), m_list(list), m_menu(new QMenu(&list))
{
    m_menu->setObjectName(QStringLiteral("cardListMenu"));
    for (QAction* action : actions)
        m_menu->addAction(action);
    m_list.setContextMenuPolicy(Qt::DefaultContextMenu);
    // Both objects are watched because mouse requests arrive at the viewport while keyboard ones
    // go to the table itself.
    m_list.installEventFilter(this);
    m_list.viewport()->installEventFilter(this);
}

bool CardListMenu::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::ContextMenu)
        return QObject::eventFilter(watched, event);
    const auto* request = static_cast<QContextMenuEvent*>(event);
    QPoint at;
    if (request->reason() == QContextMenuEvent::Mouse && watched == m_list.viewport()) {
        // The row under the mouse becomes the current card, as a left click would make it.
        const QModelIndex row = m_list.indexAt(request->pos());
        if (row.isValid())
            m_list.selectionModel()->setCurrentIndex(
                row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        at = m_list.viewport()->mapToGlobal(request->pos());
    } else {
        // With no current row the rectangle is invalid, and the menu opens at the viewport's
        // centre instead.
        const QRect current = m_list.visualRect(m_list.currentIndex());
        at = m_list.viewport()->mapToGlobal(current.isValid() ? current.center()
                                                              : m_list.viewport()->rect().center());
    }
    m_menu->popup(at);
    // The event ends here, so the list does not handle the same request again.
    return true;
}

}  // namespace k5t
