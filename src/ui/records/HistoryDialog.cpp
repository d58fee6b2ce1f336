/*
 * Lists journal entries and, for the selected one, decodes its device image into labelled field
 * values. showEntries takes over the entries and fills the upper table in the order given, without
 * sorting; a row there is the index into m_entries. Selecting a row, by the user or from
 * showEntries, goes through selectEntry, which empties the details and lets showDetails fill them
 * from the stored image.
 */
#include "HistoryDialog.h"

#include "WholeTextCell.h"
#include "ui_HistoryDialog.h"

#include "data/CardFields.h"
#include "records/DeviceRecord.h"

#include <QHeaderView>

#include <algorithm>

namespace k5t {

namespace {

// The position of doneBy in entryColumns; the two must be changed together.
constexpr int kWhoColumn = 2;

QStringList entryColumns(const JournalEntry& entry)
{
    // The order must match the columns of the entries table. A row number of zero or less is left
    // blank, while a device code is blank only when absent: a code of 0 is shown as "0".
    return {entry.localTimeText, operationText(entry.operation),
            entry.doneBy,        entry.row > 0 ? QString::number(entry.row) : QString(),
            entry.cardNumber,    entry.deviceCode ? QString::number(*entry.deviceCode) : QString(),
            entry.objectName,    outcomeText(entry.outcome),
            entry.imageId,       entry.firmwareVersion,
            entry.cable,         entry.reason};
}

// Only a server's journal names who did the work; a file's is one installer's own.
bool namesWhoDidIt(const std::vector<JournalEntry>& entries)
{
    return std::any_of(entries.begin(), entries.end(),
                       [](const JournalEntry& entry) { return !entry.doneBy.isEmpty(); });
}

}  // namespace

QString operationText(JournalOperation operation)
{
    return operation == JournalOperation::Programming ? QStringLiteral("Программирование")
                                                      : QStringLiteral("Считывание");
}

QString outcomeText(JournalOutcome outcome)
{
    // There is no default case, so a compiler can warn when an outcome is added without a text; a
    // value outside the enum gives an empty string.
    switch (outcome) {
    case JournalOutcome::Ok: return QStringLiteral("Успешно");
    case JournalOutcome::Failed: return QStringLiteral("Не проведено");
    case JournalOutcome::Stopped: return QStringLiteral("Остановлено");
    }
    return {};
}

HistoryDialog::HistoryDialog(QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::HistoryDialog>())
{
    m_ui->setupUi(this);
    m_ui->entriesTable->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_ui->detailsTable->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    connect(m_ui->closeButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_ui->entriesTable, &QTableWidget::currentCellChanged, this,
            [this](int row) { selectEntry(row); });
}

// Defined where the Ui type is complete, as std::unique_ptr needs it to delete the form.
HistoryDialog::~HistoryDialog() = default;

void HistoryDialog::showEntries(const QString& title, std::vector<JournalEntry> entries)
{
    setWindowTitle(title);
    // Stored before the table is filled, since both the rows and selectEntry read m_entries.
    m_entries = std::move(entries);
    QTableWidget& table = *m_ui->entriesTable;
    // Keeps the row changes and setCurrentCell below from calling selectEntry on their own; it is
    // called once at the end instead. That explicit call is also needed when row 0 was already
    // current, because the signal would not fire although the entries are new.
    const QSignalBlocker quiet(table);
    table.setRowCount(int(m_entries.size()));
    for (int row = 0; row < int(m_entries.size()); ++row) {
        const QStringList columns = entryColumns(m_entries[std::size_t(row)]);
        for (int column = 0; column < columns.size(); ++column)
            table.setItem(row, column, wholeTextCell(columns[column]));
    }
    // Decided anew for each list, so a column hidden for one journal comes back for the next. An
    // empty list hides it too.
    table.setColumnHidden(kWhoColumn, !namesWhoDidIt(m_entries));
    m_ui->entriesLabel->setText(m_entries.empty()
                                    ? QStringLiteral("Записей в журнале нет.")
                                    : QStringLiteral("Записи журнала, новые первыми:"));
    table.setCurrentCell(m_entries.empty() ? -1 : 0, 0);
    selectEntry(m_entries.empty() ? -1 : 0);
}

void HistoryDialog::selectEntry(int index)
{
    // Old details go first, because showDetails appends rows and does not replace them.
    m_ui->detailsTable->setRowCount(0);
    if (index >= 0 && index < int(m_entries.size()))
        showDetails(m_entries[std::size_t(index)]);
}

void HistoryDialog::showDetails(const JournalEntry& entry)
{
    const auto device = deviceRecordOf(entry.image);
    // An entry without an image and one whose image cannot be decoded both end here, and the label
    // tells them apart.
    if (!device) {
        m_ui->detailsLabel->setText(entry.image.isEmpty()
                                        ? QStringLiteral("Образа нет.")
                                        : QStringLiteral("Образ не разобран: неверные данные."));
        return;
    }
    m_ui->detailsLabel->setText(QStringLiteral("%1 образ, ID %2:")
                                    .arg(entry.operation == JournalOperation::Programming
                                             ? QStringLiteral("Записанный")
                                             : QStringLiteral("Считанный"),
                                         entry.imageId));
    QTableWidget& table = *m_ui->detailsTable;
    for (const FieldPart* part : cardFieldParts()) {
        // Not every part has a value for this record and generation; those without one get no row.
        const auto value = partValue(*part, device->record, device->generation);
        if (!value)
            continue;
        // Taken from the table and not from the loop, because skipped parts leave no gaps: if only
        // the first and third parts have values, they land in rows 0 and 1.
        const int row = table.rowCount();
        table.insertRow(row);
        table.setItem(row, 0, wholeTextCell(part->label));
        table.setItem(row, 1, wholeTextCell(value->text));
    }
}

}  // namespace k5t
