#pragma once

#include "data/CardDatabase.h"

#include <QAbstractTableModel>

// The card list as a view over the database: one row per slot, texts made when a row is painted,
// so 9000 rows cost no item objects. The grid's title row is the header.
namespace k5t {

class CardListModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit CardListModel(const CardDatabase& database, QObject* parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                      int role) const override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The slot's card changed (kAllSlots: every card): repaint its row. The model hears every
    // change of the database by itself.
    void refreshSlot(int slot);
    // Every slot may have changed (after a load).
    void refreshAll();

private:
    const CardDatabase& m_database;
};

}  // namespace k5t
