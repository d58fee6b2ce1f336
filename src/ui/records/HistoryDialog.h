#pragma once

#include "records/JournalEntry.h"

#include <QDialog>

#include <memory>
#include <vector>

namespace Ui {
class HistoryDialog;
}

namespace k5t {

// "История программирования…": a card's journal entries newest first; the selected entry's image
// is shown field by field, with the labels of the editor.
class HistoryDialog final : public QDialog {
    Q_OBJECT
public:
    explicit HistoryDialog(QWidget* parent = nullptr);
    ~HistoryDialog() override;

    void showEntries(const QString& title, std::vector<JournalEntry> entries);
    void selectEntry(int index);

private:
    void showDetails(const JournalEntry& entry);

    std::unique_ptr<Ui::HistoryDialog> m_ui;
    std::vector<JournalEntry> m_entries;
};

// The words the window uses for an entry's operation and outcome.
[[nodiscard]] QString operationText(JournalOperation operation);
[[nodiscard]] QString outcomeText(JournalOutcome outcome);

}  // namespace k5t
