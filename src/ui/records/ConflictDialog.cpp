#include "ConflictDialog.h"

#include "WholeTextCell.h"
#include "data/CardRows.h"
#include "data/DayDate.h"
#include "ui/common/DialogRunner.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace k5t {

ConflictDialog::ConflictDialog(QWidget* parent)
    : QDialog(parent),
      m_status(new QLabel(this)),
      m_table(new QTableWidget(0, 3, this)),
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
    m_keepTheirs->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_keepTheirs);
    buttons->addWidget(m_writeMine);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_status);
    layout->addWidget(m_table);
    layout->addLayout(buttons);
    resize(720, 420);
    connect(m_keepTheirs, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_writeMine, &QPushButton::clicked, this, &QDialog::accept);
}

QString ConflictDialog::statusText() const
{
    return m_status->text();
}

void ConflictDialog::compare(const Card& mine, const ServerCard& theirs)
{
    m_differences = compareVersions(theirs.card, mine);
    const QString when = dateTimeText(theirs.changedAt.toLocalTime());
    m_table->setHorizontalHeaderLabels(
        {QStringLiteral("Поле"),
         QStringLiteral("%1, редакция %2").arg(theirs.changedBy).arg(theirs.revision),
         QStringLiteral("Ваша версия")});
    fillTable();
    const QString who = QStringLiteral(
                            "Пока вы редактировали карточку в строке %1, её сохранил "
                            "%2 %3 (редакция %4).")
                            .arg(rowOfSlot(theirs.slot))
                            .arg(theirs.changedBy, when)
                            .arg(theirs.revision);
    m_status->setText(
        m_differences.empty()
            ? who + QStringLiteral(" Ваша версия не отличается от сохранённой.")
            : who
                  + QStringLiteral(" Отличий: %1. Оставьте их версию (ваши изменения будут "
                                   "отменены) или запишите свою поверх неё.")
                        .arg(m_differences.size()));
}

void ConflictDialog::fillTable()
{
    m_table->setRowCount(int(m_differences.size()));
    for (int row = 0; row < int(m_differences.size()); ++row) {
        const FieldDifference& difference = m_differences[std::size_t(row)];
        m_table->setItem(row, 0, wholeTextCell(difference.part->label));
        m_table->setItem(row, 1, wholeTextCell(difference.cardText));
        m_table->setItem(row, 2, wholeTextCell(difference.deviceText));
    }
}

ConflictChoice askAboutConflict(DialogRunner& dialogs, QWidget* parent, const Card& mine,
                                const ServerCard& theirs)
{
    ConflictDialog dialog(parent);
    dialog.compare(mine, theirs);
    return dialogs.run(dialog) == QDialog::Accepted ? ConflictChoice::WriteMine
                                                    : ConflictChoice::KeepTheirs;
}

}  // namespace k5t
