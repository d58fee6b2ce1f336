/*
 * Lays a conflict between two saves of one card out as a table and turns the installer's answer
 * into a ConflictChoice. askAboutConflict builds the dialog, has compare fill it, and reads the
 * result of running it. compare stores the rows in m_rows first, since both the table and the list
 * of disputed fields in the status are made from them. Nothing is saved here: the buttons only
 * accept or reject the dialog, and the caller acts on the choice.
 */
#include "ConflictDialog.h"

#include "WholeTextCell.h"
#include "data/CardRows.h"
#include "ui/common/DialogRunner.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace k5t {

namespace {

// The order is shared by the header labels in compare and the texts in fillTable; a new column has
// to be added in all three places, before ColumnCount.
enum Column {
    FieldColumn,
    BaseColumn,
    TheirsColumn,
    MineColumn,
    ChangedByColumn,
    ColumnCount
};

// Who saved the revisions since the installer's, each named once, in the order they saved.
QString othersText(const CardConflict& conflict)
{
    QStringList names;
    for (const FieldChangeBy& change : conflict.changedByOthers) {
        // Changes without a name share one placeholder, so several of them still give a single
        // entry. Changes by A, B and A again give "A, B".
        const QString who = change.by.isEmpty() ? QStringLiteral("неизвестно кто") : change.by;
        if (!names.contains(who))
            names << who;
    }
    return names.join(QStringLiteral(", "));
}

}  // namespace

ConflictDialog::ConflictDialog(QWidget* parent)
    : QDialog(parent),
      m_status(new QLabel(this)),
      m_table(new QTableWidget(0, ColumnCount, this)),
      m_keepTheirs(new QPushButton(QStringLiteral("Оставить их версию"), this)),
      m_writeMine(new QPushButton(QStringLiteral("Записать мою поверх"), this))
{
    setObjectName(QStringLiteral("ConflictDialog"));
    setWindowTitle(QStringLiteral("Карточку изменил другой монтажник"));
    m_status->setWordWrap(true);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_table->horizontalHeader()->setStretchLastSection(true);
    // Enter then keeps the others' values, so overwriting them takes a deliberate click.
    m_keepTheirs->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_keepTheirs);
    buttons->addWidget(m_writeMine);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_status);
    layout->addWidget(m_table);
    layout->addLayout(buttons);
    resize(860, 420);
    // Escape and the window's close button also end in reject, which makes them equal to this
    // button.
    connect(m_keepTheirs, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_writeMine, &QPushButton::clicked, this, &QDialog::accept);
}

QString ConflictDialog::statusText() const
{
    return m_status->text();
}

void ConflictDialog::compare(const CardConflict& conflict)
{
    m_rows = conflictRows(conflict);
    // The headers carry the revision numbers of this conflict, so they are set on each call and
    // not in the constructor.
    m_table->setHorizontalHeaderLabels(
        {QStringLiteral("Поле"), QStringLiteral("Было (редакция %1)").arg(conflict.base.number),
         QStringLiteral("Их версия (редакция %1)").arg(conflict.theirs.number),
         QStringLiteral("Ваша версия"), QStringLiteral("Кто изменил")});
    fillTable();
    QStringList conflicting;
    for (const ConflictRow& row : m_rows)
        if (row.inConflict && !conflicting.contains(row.label))
            conflicting << row.label;
    // Each arg call fills the lowest-numbered marker left, so the calls must stay in the order %1
    // to %5.
    m_status->setText(
        QStringLiteral("Пока вы редактировали карточку в строке %1 (редакция %2), её сохранили: "
                       "%3 (редакция %4). Поля, изменённые только одной стороной, объединены. "
                       "И вы, и они изменили: %5. Оставьте в этих полях их значения или "
                       "запишите свои поверх; остальные их изменения сохранятся в любом случае.")
            .arg(rowOfSlot(conflict.slot))
            .arg(conflict.base.number)
            .arg(othersText(conflict))
            .arg(conflict.theirs.number)
            .arg(conflicting.join(QStringLiteral(", "))));
}

// The fields both changed come first, in bold: they are what the installer decides.
void ConflictDialog::fillTable()
{
    // The row order is the one conflictRows returned; this method does not sort, it only sets the
    // font.
    m_table->setRowCount(int(m_rows.size()));
    for (int row = 0; row < int(m_rows.size()); ++row) {
        const ConflictRow& shown = m_rows[std::size_t(row)];
        // Indexed by Column below, so it must hold exactly ColumnCount texts in that order.
        const QStringList texts{shown.label, shown.base, shown.theirs, shown.mine, shown.changedBy};
        for (int column = 0; column < ColumnCount; ++column) {
            QTableWidgetItem* cell = wholeTextCell(texts[column]);
            // font() returns a copy, so the change takes effect only once it is set back on the
            // cell.
            QFont font = cell->font();
            font.setBold(shown.inConflict);
            cell->setFont(font);
            // The table takes ownership of the cell and deletes the one it replaces, so compare
            // can be called again.
            m_table->setItem(row, column, cell);
        }
    }
}

ConflictChoice askAboutConflict(DialogRunner& dialogs, QWidget* parent,
                                const CardConflict& conflict)
{
    ConflictDialog dialog(parent);
    dialog.compare(conflict);
    // Anything but Accepted counts as keeping theirs, so an unexpected result never overwrites the
    // others' values.
    return dialogs.run(dialog) == QDialog::Accepted ? ConflictChoice::WriteMine
                                                    : ConflictChoice::KeepTheirs;
}

}  // namespace k5t
