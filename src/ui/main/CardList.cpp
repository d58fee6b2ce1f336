#include "CardList.h"

#include "CardListModel.h"
#include "CardListText.h"
#include "data/CardRows.h"

#include <QEvent>
#include <QHeaderView>
#include <QTableView>
#include <QTimer>

#include <algorithm>

namespace k5t {

namespace {

constexpr int kRowHeight = 20;
constexpr int kColumnWidths[kCardListColumnCount] = {64, 59, 101, 435, 144, 131};
constexpr int kObjectColumn = 3;
constexpr int kSearchSlotsPerStep = 250;  // a few milliseconds: typing never waits for a step

}  // namespace

CardList::CardList(QTableView& grid, CardDatabase& database, QWidget& window)
    : QObject(&window),
      m_grid(grid),
      m_model(new CardListModel(database, this)),
      m_search(database),
      m_searchPreparation(new QTimer(this))
{
    setUpGrid();
    // The search's texts are made in small steps once the window has been drawn, while the user
    // looks at it, so neither the first frame nor the first letter typed waits for all of them.
    m_searchPreparation->setInterval(0);
    connect(m_searchPreparation, &QTimer::timeout, this, [this] {
        if (m_search.prepareTexts(kSearchSlotsPerStep))
            m_searchPreparation->stop();
    });
    window.installEventFilter(this);
}

void CardList::setUpGrid()
{
    m_grid.horizontalHeader()->setFixedHeight(kRowHeight);
    // The rows' header is set up before the model comes, so that its 9000 sections are laid out
    // once, at their final height.
    m_grid.verticalHeader()->hide();
    m_grid.verticalHeader()->setMinimumSectionSize(kRowHeight);
    m_grid.verticalHeader()->setDefaultSectionSize(kRowHeight);
    m_grid.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grid.setModel(m_model);
    m_grid.setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid.setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid.setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_grid.setWordWrap(false);
    // A column is at least as wide as its title needs in this face, so no title is cut; the
    // object's column, the widest, gives up what that takes and fills what is left.
    QHeaderView& titles = *m_grid.horizontalHeader();
    for (int column = 0; column < kCardListColumnCount; ++column)
        m_grid.setColumnWidth(column,
                              std::max(kColumnWidths[column], titles.sectionSizeHint(column)));
    titles.setSectionResizeMode(kObjectColumn, QHeaderView::Stretch);
}

void CardList::selectRow(int row)
{
    const QModelIndex index = m_model->index(slotOfRow(row), 0);
    m_grid.selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_grid.scrollTo(index);
}

int CardList::currentSlot() const
{
    const QModelIndex current = m_grid.currentIndex();
    return current.isValid() ? current.row() : -1;  // the model has one row per slot
}

bool CardList::findNext(const QString& text)
{
    const auto hit = m_search.findNext(text, m_searchPosition);
    if (!hit)
        return false;
    m_searchPosition = *hit;
    selectRow(*hit);
    return true;
}

bool CardList::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Paint) {
        watched->removeEventFilter(this);
        m_searchPreparation->start();
    }
    return QObject::eventFilter(watched, event);
}

void CardList::refreshAll()
{
    m_model->refreshAll();
    m_search.invalidateAll();
}

}  // namespace k5t
