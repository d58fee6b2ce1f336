#pragma once

#include "records/CardBase.h"
#include "records/CardComparison.h"
#include "server/ServerCardSaving.h"

#include <QDialog>

#include <vector>

class QLabel;
class QPushButton;
class QTableWidget;

namespace k5t {

// An installer's save met another installer's newer save of the same card: who saved it and when,
// and field by field how his card differs from theirs. He keeps theirs (the default, and what
// closing the window means) or writes his over it.
class ConflictDialog final : public QDialog {
    Q_OBJECT
public:
    explicit ConflictDialog(QWidget* parent = nullptr);

    void compare(const Card& mine, const ServerCard& theirs);

    // Accepted: write mine over theirs.
    [[nodiscard]] QPushButton& writeMineButton() { return *m_writeMine; }
    [[nodiscard]] QPushButton& keepTheirsButton() { return *m_keepTheirs; }
    [[nodiscard]] QString statusText() const;
    [[nodiscard]] const std::vector<FieldDifference>& differences() const { return m_differences; }

private:
    void fillTable();

    QLabel* m_status;
    QTableWidget* m_table;
    QPushButton* m_keepTheirs;
    QPushButton* m_writeMine;
    std::vector<FieldDifference> m_differences;
};

class DialogRunner;

// The installer's decision about `theirs`, through the conflict window run by `dialogs`.
[[nodiscard]] ConflictChoice askAboutConflict(DialogRunner& dialogs, QWidget* parent,
                                              const Card& mine, const ServerCard& theirs);

}  // namespace k5t
