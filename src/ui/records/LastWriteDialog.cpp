#include "LastWriteDialog.h"

#include "WholeTextCell.h"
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
    m_differences.clear();
    fillTable();
    m_ui->statusLabel->setText(problem);
}

void LastWriteDialog::compare(const Card& card, const std::optional<JournalEntry>& lastWrite,
                              bool unsavedEdits)
{
    compareCard(card, lastWrite);
    if (unsavedEdits)
        m_ui->statusLabel->setText(
            QStringLiteral("Сравнивается карточка, как она на экране, с несохранёнными "
                           "изменениями.\n")
            + m_ui->statusLabel->text());
}

void LastWriteDialog::compareCard(const Card& card, const std::optional<JournalEntry>& lastWrite)
{
    m_differences.clear();
    if (!lastWrite) {
        fillTable();
        m_ui->statusLabel->setText(
            QStringLiteral("В журнале нет успешной записи в УОО с кодом %1.").arg(card.deviceCode));
        return;
    }
    const auto device = deviceRecordOf(lastWrite->image);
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
    QTableWidget& table = *m_ui->differencesTable;
    table.setRowCount(int(m_differences.size()));
    for (int row = 0; row < int(m_differences.size()); ++row) {
        const FieldDifference& difference = m_differences[std::size_t(row)];
        table.setItem(row, 0, wholeTextCell(difference.part->label));
        table.setItem(row, 1, wholeTextCell(difference.cardText));
        table.setItem(row, 2, wholeTextCell(difference.deviceText));
    }
    table.setVisible(!m_differences.empty());
}

}  // namespace k5t
