/*
 * Settles which recorded check a report is made of. A lone complete check is returned at once;
 * otherwise a dialog lists them, with the default from defaultCheckIndex as the current row. The
 * list's rows keep the order of the vector, so the row chosen is the index of the check returned.
 */
#include "CheckChooser.h"

#include "report/CheckCompleteness.h"
#include "ui/common/DialogRunner.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace k5t {

namespace {

QListWidget* chooserList(QDialog& dialog, const std::vector<ControlSession>& checks)
{
    auto* list = new QListWidget(&dialog);
    list->setObjectName(QStringLiteral("checkList"));
    for (const ControlSession& check : checks)
        list->addItem(checkChoiceLine(check));
    // When no check is complete this is row -1, so nothing is current and the user has to pick.
    list->setCurrentRow(defaultCheckIndex(checks));
    if (list->currentRow() < 0)
        list->clearSelection();
    return list;
}

}  // namespace

int defaultCheckIndex(const std::vector<ControlSession>& checks)
{
    // The list comes newest first, so the first hit is the newest: incomplete, complete, complete
    // gives index 1.
    for (std::size_t index = 0; index < checks.size(); ++index) {
        if (checkCompleteness(checks[index]) == CheckCompleteness::Complete)
            return static_cast<int>(index);
    }
    return -1;
}

std::optional<ControlSession> chooseCheck(const std::vector<ControlSession>& checks,
                                          DialogRunner& dialogs, QWidget* parent)
{
    if (checks.empty())
        return std::nullopt;
    // A single incomplete check has the default index -1 and goes on to the dialog.
    if (checks.size() == 1 && defaultCheckIndex(checks) == 0)
        return checks.front();
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("checkChooser"));
    dialog.setWindowTitle(QStringLiteral("Отчёт о проверке"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* label = new QLabel(QStringLiteral("&Записанные проверки карточки:"), &dialog);
    QListWidget* list = chooserList(dialog, checks);
    label->setBuddy(list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Показать отчёт"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
    QPushButton* show = buttons->button(QDialogButtonBox::Ok);
    // Set by hand, since the list got its row before the signal below was connected.
    show->setEnabled(list->currentRow() >= 0);
    QObject::connect(list, &QListWidget::currentRowChanged, show,
                     [show](int row) { show->setEnabled(row >= 0); });
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(label);
    layout->addWidget(list);
    layout->addWidget(buttons);
    dialog.resize(620, 300);
    // The row is tested even after acceptance: -1 cast to an unsigned index would read far outside
    // the vector.
    if (dialogs.run(dialog) != QDialog::Accepted || list->currentRow() < 0)
        return std::nullopt;
    return checks[static_cast<std::size_t>(list->currentRow())];
}

}  // namespace k5t
