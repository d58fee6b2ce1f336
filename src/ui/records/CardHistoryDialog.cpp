/*
 * Shows the saved revisions of one card and can save an older one again as the newest. showCard
 * reads the history from the source into m_history, fills the revisions table and chooses the last
 * revision; chooseRevision then recomputes m_differences for the lower table. A table row and an
 * index into m_history.revisions are the same number, so the rows must keep the order of that
 * vector. A restore goes through the source and then back through showCard, so the window shows
 * what was read again and not a local guess.
 */
#include "CardHistoryDialog.h"

#include "DifferencesTable.h"
#include "WholeTextCell.h"
#include "data/CardRows.h"
#include "data/DayDate.h"
#include "ui_CardHistoryDialog.h"

#include <QHeaderView>

namespace k5t {

namespace {

QString historyWhenText(const CardRevision& revision)
{
    return revision.savedUtc.isValid() ? dateTimeText(revision.savedUtc.toLocalTime())
                                       : QStringLiteral("—");
}

QString historyWhoText(const CardRevision& revision)
{
    return revision.savedBy.isEmpty() ? QStringLiteral("неизвестно") : revision.savedBy;
}

// What a revision changed against the one before it, by the labels the editor shows.
QString historyChangesText(const Card& before, const Card& after)
{
    // Deletion and creation are tested first, so the list of labels is reached only when both
    // versions are cards in use.
    if (isCardUsed(before) && !isCardUsed(after))
        return QStringLiteral("карточка удалена");
    if (!isCardUsed(before))
        return QStringLiteral("карточка создана");
    QStringList labels;
    for (const FieldDifference& difference : compareVersions(before, after))
        labels << difference.part->label;
    return labels.isEmpty() ? QStringLiteral("без изменений") : labels.join(QStringLiteral(", "));
}

}  // namespace

CardHistoryDialog::CardHistoryDialog(CardHistorySource& source, QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::CardHistoryDialog>()), m_source(source)
{
    m_ui->setupUi(this);
    QHeaderView& header = *m_ui->revisionsTable->horizontalHeader();
    for (int column = 0; column < 3; ++column)
        header.setSectionResizeMode(column, QHeaderView::ResizeToContents);
    m_ui->differencesTable->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_ui->differencesTable->horizontalHeader()->setStretchLastSection(true);
    // The signal's first argument is the new current row, which is -1 when no cell is current;
    // chooseRevision accepts that.
    connect(m_ui->revisionsTable, &QTableWidget::currentCellChanged, this,
            [this](int row) { chooseRevision(row); });
    connect(m_ui->restoreButton, &QPushButton::clicked, this, &CardHistoryDialog::restoreChosen);
    connect(m_ui->closeButton, &QPushButton::clicked, this, &QDialog::reject);
}

// Defined here because std::unique_ptr needs the complete Ui type to delete it, and the header
// only declares that type.
CardHistoryDialog::~CardHistoryDialog() = default;

QString CardHistoryDialog::statusText() const
{
    return m_ui->statusLabel->text();
}

void CardHistoryDialog::showCard(int slot)
{
    m_slot = slot;
    setWindowTitle(QStringLiteral("История карточки: строка %1").arg(rowOfSlot(slot)));
    m_history = m_source.history(slot);
    // An empty problem also wipes the status left by the previous card or restore.
    m_ui->statusLabel->setText(m_history.problem);
    if (m_history.problem.isEmpty() && m_history.revisions.empty())
        m_ui->statusLabel->setText(QStringLiteral("У карточки нет сохранённых редакций."));
    fillRevisions();
    // The rows must exist before one is made current. With 5 revisions this chooses index 4; with
    // none it passes -1, which empties the lower half of the window.
    chooseRevision(int(m_history.revisions.size()) - 1);
}

void CardHistoryDialog::fillRevisions()
{
    QTableWidget& table = *m_ui->revisionsTable;
    // Changing the row count can move the current cell, and the signal would call chooseRevision
    // while the table is half filled.
    const QSignalBlocker quiet(table);
    table.setRowCount(int(m_history.revisions.size()));
    // Each row is compared with the one above it; the first is compared with a default Card.
    Card before{};
    for (int row = 0; row < table.rowCount(); ++row) {
        const CardRevision& revision = m_history.revisions[std::size_t(row)];
        table.setItem(row, 0, wholeTextCell(QString::number(revision.number)));
        table.setItem(row, 1, wholeTextCell(historyWhenText(revision)));
        table.setItem(row, 2, wholeTextCell(historyWhoText(revision)));
        table.setItem(row, 3, wholeTextCell(historyChangesText(before, revision.card)));
        before = revision.card;
    }
}

int CardHistoryDialog::chosenIndex() const
{
    return m_ui->revisionsTable->currentRow();
}

void CardHistoryDialog::chooseRevision(int index)
{
    const int count = int(m_history.revisions.size());
    m_differences.clear();
    // An index outside the history is a normal case, not an error: it clears the differences and
    // disables restoring.
    if (index < 0 || index >= count) {
        showDifferences(*m_ui->differencesTable, m_differences);
        m_ui->differencesLabel->clear();
        m_ui->restoreButton->setEnabled(false);
        return;
    }
    {
        // Without the blocker, setting the current cell from code would enter this method again
        // through currentCellChanged.
        const QSignalBlocker quiet(m_ui->revisionsTable);
        m_ui->revisionsTable->setCurrentCell(index, 0);
    }
    const CardRevision& chosen = m_history.revisions[std::size_t(index)];
    const Card before = index > 0 ? m_history.revisions[std::size_t(index - 1)].card : Card{};
    m_differences = compareVersions(before, chosen.card);
    showDifferences(*m_ui->differencesTable, m_differences);
    m_ui->differencesLabel->setText(
        index > 0 ? QStringLiteral("Что изменила редакция %1 по сравнению с редакцией %2:")
                        .arg(chosen.number)
                        .arg(m_history.revisions[std::size_t(index - 1)].number)
                  : QStringLiteral("Редакция %1 — первая сохранённая:").arg(chosen.number));
    // The newest revision is the card as it is; restoring it would change nothing.
    m_ui->restoreButton->setEnabled(index < count - 1);
}

void CardHistoryDialog::restoreChosen()
{
    const int index = chosenIndex();
    // The same limit as the button's, repeated because this method can be called directly. Of 3
    // revisions, indexes 0 and 1 can be restored and 2 cannot.
    if (index < 0 || index >= int(m_history.revisions.size()) - 1)
        return;
    // Copied by value, because showCard below replaces m_history and the number is still needed
    // for the status. The source is also given the newest revision number this window has read.
    const int number = m_history.revisions[std::size_t(index)].number;
    const CardRestore restore = m_source.restore(m_slot, number, m_history.revisions.back().number);
    if (!restore.saved) {
        m_ui->statusLabel->setText(restore.problem);
        return;
    }
    // showCard rewrites the status, so the success message has to follow it; the signal goes out
    // last, when the window is already up to date.
    showCard(m_slot);
    m_ui->statusLabel->setText(QStringLiteral("Редакция %1 восстановлена и сохранена как "
                                              "редакция %2.")
                                   .arg(number)
                                   .arg(restore.savedAs));
    emit restored(m_slot);
}

}  // namespace k5t
