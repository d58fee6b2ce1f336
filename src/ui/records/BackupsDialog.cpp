/*
 * Lists the backups with a comparison against the loaded cards and restores the chosen one through
 * a callback. refresh() fills m_listed and the table together, so a table row is also an index
 * into m_listed; restoreSelected() relies on that. After a restore attempt the list is read again,
 * since the cards it was compared with may have changed. The dialog holds references to the
 * backups, the database and the message service, which must outlive it.
 */
#include "BackupsDialog.h"

#include "ui_BackupsDialog.h"

#include "data/CardDatabase.h"
#include "data/DayDate.h"
#include "records/BackupSummary.h"
#include "ui/common/MessageService.h"

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>

namespace k5t {

namespace {

// setItem() gives the table ownership, so nothing here deletes the items.
QTableWidgetItem* cell(const QString& text)
{
    return new QTableWidgetItem(text);
}

}  // namespace

BackupsDialog::BackupsDialog(const DatabaseBackups& backups, const CardDatabase& current,
                             MessageService& messages, Restore restore, QWidget* parent)
    : QDialog(parent),
      m_ui(std::make_unique<Ui::BackupsDialog>()),
      m_backups(backups),
      m_current(current),
      m_messages(messages),
      m_restore(std::move(restore))
{
    m_ui->setupUi(this);
    m_ui->backupsTable->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_ui->folderLabel->setText(
        QStringLiteral("Резервные копии в папке %1:")
            .arg(QDir::toNativeSeparators(QFileInfo(m_backups.folder()).absoluteFilePath())));
    connect(m_ui->restoreButton, &QPushButton::clicked, this, &BackupsDialog::restoreSelected);
    connect(m_ui->closeButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_ui->backupsTable, &QTableWidget::itemSelectionChanged, this,
            [this] { m_ui->restoreButton->setEnabled(m_ui->backupsTable->currentRow() >= 0); });
    refresh();
}

BackupsDialog::~BackupsDialog() = default;

void BackupsDialog::refresh()
{
    m_listed = m_backups.list();
    QTableWidget& table = *m_ui->backupsTable;
    table.setRowCount(int(m_listed.size()));
    // Rows follow the order of m_listed; sorting the table by itself would break the link between
    // the two.
    for (int row = 0; row < int(m_listed.size()); ++row) {
        const BackupFile& backup = m_listed[std::size_t(row)];
        const auto summary = summarizeBackup(m_backups.pathOf(backup), m_current.allCards());
        table.setItem(row, 0, cell(dateTimeText(backup.timeUtc.toLocalTime())));
        // A backup that can't be summarised stays in the list, marked as damaged and with an empty
        // difference count.
        table.setItem(
            row, 1,
            cell(summary ? QString::number(summary->usedCards) : QStringLiteral("повреждена")));
        table.setItem(row, 2, cell(summary ? QString::number(summary->differingCards) : QString()));
    }
    table.clearSelection();
    // Without a current cell currentRow() is -1, so restoring needs a fresh choice.
    table.setCurrentCell(-1, -1);
    m_ui->restoreButton->setEnabled(false);
}

void BackupsDialog::restoreSelected()
{
    const int row = m_ui->backupsTable->currentRow();
    if (row < 0 || row >= int(m_listed.size()))
        return;
    const BackupFile backup = m_listed[std::size_t(row)];
    const QString when = dateTimeText(backup.timeUtc.toLocalTime());
    if (!m_messages.confirm(QStringLiteral("Внимание"),
                            QStringLiteral("Восстановить базу из резервной копии от %1?\n\n"
                                           "Текущая база будет сохранена в резервной копии.")
                                .arg(when)))
        return;
    // A failed restore gets no message here; the list is refreshed either way.
    if (m_restore(backup.name))
        m_messages.inform(QStringLiteral("Операция завершена"),
                          QStringLiteral("База восстановлена из резервной копии от %1.").arg(when),
                          MessageIcon::Information);
    refresh();
}

}  // namespace k5t
