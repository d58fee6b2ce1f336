#pragma once

#include "CardSearch.h"

#include <QObject>

class QTableView;
class QTimer;
class QWidget;

namespace k5t {

class CardDatabase;
class CardListModel;

// The list of all card slots, one row each, and its search: where the next search starts, and
// the search's texts made in small steps once the window has been drawn.
class CardList final : public QObject {
public:
    // Sets up `grid` with a model over `database`; the search's texts are made once `window` has
    // been drawn, while the user looks at it.
    CardList(QTableView& grid, CardDatabase& database, QWidget& window);

    // List row `row` (1..9000) current and in view.
    void selectRow(int row);
    // The slot of the current row; -1 for none.
    [[nodiscard]] int currentSlot() const;
    // Where the next search starts: after list row `row`; 0 for the top.
    void searchAfter(int row) { m_searchPosition = row; }
    [[nodiscard]] int searchPosition() const { return m_searchPosition; }
    // Makes the next hit of `text` after the search's position the current row; false for none.
    bool findNext(const QString& text);
    [[nodiscard]] bool searchIsPrepared() const { return m_search.isPrepared(); }
    // Every card may have changed (after a load).
    void refreshAll();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setUpGrid();

    QTableView& m_grid;
    CardListModel* m_model;
    CardSearch m_search;
    QTimer* m_searchPreparation;
    int m_searchPosition = 1;
};

}  // namespace k5t
