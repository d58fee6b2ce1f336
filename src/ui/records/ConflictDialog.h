#pragma once

#include "records/CardBase.h"
#include "records/CardConflict.h"

#include <QDialog>

#include <vector>

class QLabel;
class QPushButton;
class QTableWidget;

namespace k5t {

// An installer's save met another installer's newer save of the same card, and both changed some
// of the same fields. Field by field: as it was when his edit began, as the others left it, as he
// has it, and who changed it. What only one side changed is joined either way; for the fields both
// changed he keeps theirs (the default, and what closing the window means) or writes his over
// theirs in those fields alone.
class ConflictDialog final : public QDialog {
    Q_OBJECT
public:
    explicit ConflictDialog(QWidget* parent = nullptr);

    void compare(const CardConflict& conflict);

    // Accepted: write mine over theirs in the fields both changed.
    [[nodiscard]] QPushButton& writeMineButton() { return *m_writeMine; }
    [[nodiscard]] QPushButton& keepTheirsButton() { return *m_keepTheirs; }
    [[nodiscard]] QString statusText() const;
    [[nodiscard]] const std::vector<ConflictRow>& rows() const { return m_rows; }

private:
    void fillTable();

    QLabel* m_status;
    QTableWidget* m_table;
    QPushButton* m_keepTheirs;
    QPushButton* m_writeMine;
    std::vector<ConflictRow> m_rows;
};

class DialogRunner;

// The installer's decision about the fields in conflict, through the conflict window run by
// `dialogs`.
[[nodiscard]] ConflictChoice askAboutConflict(DialogRunner& dialogs, QWidget* parent,
                                              const CardConflict& conflict);

}  // namespace k5t
