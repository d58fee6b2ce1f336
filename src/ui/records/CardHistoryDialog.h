#pragma once

#include "records/CardComparison.h"
#include "records/CardHistorySource.h"

#include <QDialog>

#include <memory>
#include <vector>

namespace Ui {
class CardHistoryDialog;
}

namespace k5t {

// «История карточки…»: every saved revision of a card (who, when, what changed), the differences a
// chosen revision made against the one before it, and restoring a revision as a new save.
class CardHistoryDialog final : public QDialog {
    Q_OBJECT
public:
    explicit CardHistoryDialog(CardHistorySource& source, QWidget* parent = nullptr);
    ~CardHistoryDialog() override;

    // Reads the history of the card in `slot` and chooses its newest revision.
    void showCard(int slot);
    // `index` into revisions(), oldest first.
    void chooseRevision(int index);
    // Saves the chosen revision again as the newest; the history is read again after it.
    void restoreChosen();

    [[nodiscard]] const std::vector<CardRevision>& revisions() const { return m_history.revisions; }
    [[nodiscard]] const std::vector<FieldDifference>& differences() const { return m_differences; }
    [[nodiscard]] QString statusText() const;

signals:
    // The card in `slot` was saved by a restore.
    void restored(int slot);

private:
    void fillRevisions();
    [[nodiscard]] int chosenIndex() const;

    std::unique_ptr<Ui::CardHistoryDialog> m_ui;
    CardHistorySource& m_source;
    int m_slot = -1;
    CardHistory m_history;
    std::vector<FieldDifference> m_differences;
};

}  // namespace k5t
