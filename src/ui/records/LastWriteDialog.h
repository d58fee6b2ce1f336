#pragma once

#include "records/CardComparison.h"
#include "records/JournalEntry.h"

#include <QDialog>

#include <memory>
#include <optional>
#include <vector>

namespace Ui {
class LastWriteDialog;
}

namespace k5t {

// "Сравнить с последней записью в УОО": what the next write of a card will change in its device,
// as the fields that differ between the card now and the image last written successfully for its
// device code.
class LastWriteDialog final : public QDialog {
    Q_OBJECT
public:
    explicit LastWriteDialog(QWidget* parent = nullptr);
    ~LastWriteDialog() override;

    // `lastWrite` is the journal's newest successful programming of the card's device code.
    // `unsavedEdits`: the card is the editor's, with changes not yet saved, and the status says so.
    void compare(const Card& card, const std::optional<JournalEntry>& lastWrite,
                 bool unsavedEdits = false);
    // The journal could not be read: says why instead.
    void showProblem(const QString& problem);

    [[nodiscard]] QString statusText() const;
    [[nodiscard]] const std::vector<FieldDifference>& differences() const { return m_differences; }

private:
    void compareCard(const Card& card, const std::optional<JournalEntry>& lastWrite);
    void fillTable();

    std::unique_ptr<Ui::LastWriteDialog> m_ui;
    std::vector<FieldDifference> m_differences;
};

}  // namespace k5t
