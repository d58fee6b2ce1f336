#pragma once

#include <QObject>

#include <vector>

class QAction;
class QMenu;
class QTableView;

namespace k5t {

// The card list's own menu, opened by the right mouse button on a row (which it selects first)
// or by the keyboard's menu key (at the current row). It does not block: the menu pops up and its
// actions run when chosen.
class CardListMenu final : public QObject {
    Q_OBJECT
public:
    CardListMenu(QTableView& list, const std::vector<QAction*>& actions);

    [[nodiscard]] QMenu& menu() { return *m_menu; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTableView& m_list;
    QMenu* m_menu;
};

}  // namespace k5t
