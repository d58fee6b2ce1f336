/*
 * Compares a card with the image last written to its device and words the result as a status line
 * above a table of differences. compare and showProblem are the two ways in, and each replaces
 * both m_differences and the status. Every path refills the table from m_differences, even when it
 * is empty, so no rows remain from an earlier comparison.
 */
#include "LastWriteDialog.h"

#include "DifferencesTable.h"
#include "ui_LastWriteDialog.h"

#include <QHeaderView>

namespace k5t {

LastWriteDialog::LastWriteDialog(QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::LastWriteDialog>())
{
    m_ui->setupUi(this);
    m_ui->differencesTable->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    connect(m_ui->closeButton, &QPushButton::clicked, this, &QDialog::reject);
}

LastWriteDialog::~LastWriteDialog() = default;

QString LastWriteDialog::statusText() const
{
    return m_ui->statusLabel->text();
}

void LastWriteDialog::showProblem(const QString& problem)
{
    // Filling from an empty list also hides the table, leaving just the problem text.
    m_differences.clear();
    fillTable();
    m_ui->statusLabel->setText(problem);
}

void LastWriteDialog::compare(const Card& card, const std::optional<JournalEntry>& lastWrite,
                              bool unsavedEdits)
{
    compareCard(card, lastWrite);
    // compareCard sets the whole status, so this notice can only be put in front afterwards; it is
    // added whatever the comparison found.
    if (unsavedEdits)
        m_ui->statusLabel->setText(
            QStringLiteral("Сравнивается карточка, как она на экране, с несохранёнными "
                           "изменениями.\n")
            + m_ui->statusLabel->text());
}

void LastWriteDialog::compareCard(const Card& card, const std::optional<JournalEntry>& lastWrite)
{
    // Cleared before the early returns, so that differences() is empty when there is nothing to
    // compare with.
    m_differences.clear();
    if (!lastWrite) {
        fillTable();
        m_ui->statusLabel->setText(
            QStringLiteral("В журнале нет успешной записи в УОО с кодом %1.").arg(card.deviceCode));
        return;
    }
    const auto device = deviceRecordOf(lastWrite->image);
    // A write that was found but cannot be decoded gets its own message with its time, distinct
    // from having no write at all.
    if (!device) {
        fillTable();
        m_ui->statusLabel->setText(
            QStringLiteral("Образ последней записи в журнале повреждён (%1).")
                .arg(lastWrite->localTimeText));
        return;
    }
    m_differences = compareWithDevice(card, *device);
    fillTable();
    const QString written = QStringLiteral("записанного в УОО %1 (ID %2)")
                                .arg(lastWrite->localTimeText, lastWrite->imageId);
    // An empty list means the card and the image match; otherwise the count is given, so three
    // differing parts show 3 above three rows.
    m_ui->statusLabel->setText(
        m_differences.empty()
            ? QStringLiteral("Карточка совпадает с образом, %1: следующая запись ничего не "
                             "изменит.")
                  .arg(written)
            : QStringLiteral("Отличий карточки от образа, %1: %2. Следующая запись изменит:")
                  .arg(written)
                  .arg(m_differences.size()));
}

void LastWriteDialog::fillTable()
{
    showDifferences(*m_ui->differencesTable, m_differences);
}

}  // namespace k5t
