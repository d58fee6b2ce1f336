/*
 * Shows the keys of the database's current card in a grid and lets the user add, overwrite or
 * delete the one in the selected row. Grid row r stands for keys[r - 1]; row 0 holds the titles.
 * Both add buttons share addKeyFrom and differ only in the dialog they pass. Adding and deleting
 * change the card in place through a pointer and finish in afterKeyChange, which refreshes the
 * window, announces the change and saves. The card is looked up afresh for each action, so a
 * changed current index needs no copying here.
 */
#include "TkeysForm.h"

#include "ui_TkeysForm.h"

#include "CellPainterDelegate.h"
#include "KeyEntryDialog.h"
#include "data/CardDatabase.h"
#include "ui/common/MessageService.h"

#include <QHeaderView>
#include <QPainter>
#include <QShowEvent>

#include <algorithm>

namespace k5t {

namespace {

constexpr int kFixedRows = 1;
// The form's grid must have this many rows: the row count is not set in code, and repaintKeysTab
// dereferences an item in each of them.
constexpr int kGridRows = kFixedRows + static_cast<int>(kKeysPerCard);
// One width per grid column, indexed up to the form's column count, so a fourth column would read
// past the end. Together they make 443 pixels, to which the frame is added.
constexpr int kColumnWidths[] = {32, 200, 211};
constexpr int kRowHeight = 24;
constexpr int kTextTopInset = 3;
const QColor kFixedCellColour(230, 187, 117);
constexpr int kPartition1Tab = 1;

const QString kQuestionTitle = QStringLiteral("Внимание");

}  // namespace

TkeysForm::TkeysForm(CardDatabase& database, KeyEntryDialog& enterKeyDialog,
                     KeyEntryDialog& manualKeyDlg, MessageService& messages, QWidget* parent)
    : QDialog(parent),
      m_ui(std::make_unique<Ui::TkeysForm>()),
      m_database(database),
      m_enterKeyDialog(enterKeyDialog),
      m_manualKeyDlg(manualKeyDlg),
      m_messages(messages)
{
    m_ui->setupUi(this);
    // Comes before the tab signal is connected, because TabControl1Change writes into the items
    // created here.
    setUpKeysTab();
    m_ui->Label2->hide();
    connect(m_ui->TabControl1, &QTabWidget::currentChanged, this, &TkeysForm::TabControl1Change);
    connect(m_ui->keyEnterBtn, &QPushButton::clicked, this, &TkeysForm::keyEnterBtnClick);
    connect(m_ui->keyManualBtn, &QPushButton::clicked, this, &TkeysForm::keyManualBtnClick);
    connect(m_ui->keyDelBtn, &QPushButton::clicked, this, &TkeysForm::keyDelBtnClick);
    connect(m_ui->Button1, &QPushButton::clicked, this, &QDialog::accept);
}

// Defined here, where Ui::TkeysForm is a complete type, as the unique_ptr needs to delete it.
TkeysForm::~TkeysForm() = default;

void TkeysForm::setUpKeysTab()
{
    QTableWidget& grid = *m_ui->keysTab;
    // setItemDelegate does not take ownership, so the grid is also made the delegate's parent and
    // deletes it.
    grid.setItemDelegate(new CellPainterDelegate(
        [this](QPainter& painter, const QStyleOptionViewItem& option, int column, int row) {
            keysTabDrawCell(painter, option, column, row);
        },
        &grid));
    int width = 2 * grid.frameWidth();
    for (int column = 0; column < grid.columnCount(); ++column) {
        grid.setColumnWidth(column, kColumnWidths[column]);
        width += kColumnWidths[column];
    }
    for (int row = 0; row < kGridRows; ++row) {
        grid.setRowHeight(row, kRowHeight);
        for (int column = 0; column < grid.columnCount(); ++column) {
            auto* item = new QTableWidgetItem;
            // The title row and the number column are fixed: they cannot be chosen.
            item->setFlags(row < kFixedRows || column == 0
                               ? Qt::ItemIsEnabled
                               : Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            grid.setItem(row, column, item);
        }
    }
    // Grid lines are drawn inside the cells: the grid is exactly its cells and its frame.
    grid.setFixedSize(width, 2 * grid.frameWidth() + kGridRows * kRowHeight);
    grid.setCurrentCell(kFixedRows, 1);
    // The highlight never rests on the fixed title row.
    connect(&grid, &QTableWidget::currentCellChanged, this,
            [&grid](int row, int column, int previousRow, int) {
                // Moving from row 3 to the title row returns to row 3. With no previous row (-1)
                // it goes to row 1. The nested signal then carries a row of at least 1, so this
                // does not repeat.
                if (row < kFixedRows)
                    grid.setCurrentCell(std::max(previousRow, kFixedRows), std::max(column, 1));
            });
}

void TkeysForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Un-minimising is no new opening: the tab and the note stay as they are.
    if (!event->spontaneous())
        FormActivate();
}

void TkeysForm::FormActivate()
{
    {
        // The signal would fire only if the index really changed. Silencing it and calling the
        // handler directly gives exactly one refresh, whichever tab was left open.
        const QSignalBlocker quiet(m_ui->TabControl1);
        m_ui->TabControl1->setCurrentIndex(0);
    }
    TabControl1Change();
    m_ui->Label2->hide();
}

void TkeysForm::TabControl1Change()
{
    const bool partition1 = partition1Shown();
    m_ui->keysTab->setVisible(partition1);
    m_ui->keyManageBox->setVisible(partition1);
    m_ui->Label44->setVisible(partition1);
    m_ui->Label1->setVisible(!partition1);
    // Needed besides the repaint in refreshDateLine, which returns early on the other tab; here
    // the key texts are blanked for it.
    repaintKeysTab();
    refreshDateLine();
}

void TkeysForm::keyEnterBtnClick()
{
    addKeyFrom(m_enterKeyDialog);
}

void TkeysForm::keyManualBtnClick()
{
    addKeyFrom(m_manualKeyDlg);
}

void TkeysForm::addKeyFrom(KeyEntryDialog& dialog)
{
    Card* card = currentCard();
    if (!card)
        return;
    // selectedRow is at least 1, so row 1 gives keys[0] and the index cannot go negative. The
    // reference is held while the question and the dialog are open, so the card must stay where it
    // is in memory until they close.
    KeyEntry& entry = card->keys[static_cast<std::size_t>(selectedRow() - 1)];
    if (isKeyInstalled(entry)
        && !m_messages.confirm(
            kQuestionTitle,
            QStringLiteral("Ключ уже установлен. Хотите перезаписать текущий ключ?")))
        return;
    // The old entry is still among these keys while the dialog is open and is replaced only on
    // acceptance, so cancelling keeps it.
    if (dialog.ShowModalFor(card->keys) != QDialog::Accepted)
        return;
    entry = dialog.resultEntry();
    afterKeyChange();
}

void TkeysForm::keyDelBtnClick()
{
    Card* card = currentCard();
    if (!card)
        return;
    KeyEntry& entry = card->keys[static_cast<std::size_t>(selectedRow() - 1)];
    if (!isKeyInstalled(entry))
        return;
    if (!m_messages.confirm(kQuestionTitle, QStringLiteral("Удалить текущий ключ?")))
        return;
    // Resets the whole entry but keeps its place, so the other keys do not change rows.
    entry = KeyEntry{};
    afterKeyChange();
}

void TkeysForm::afterKeyChange()
{
    refreshDateLine();
    // Comes before the save, so the change is announced even if the write then fails.
    m_database.notifyChanged(m_database.currentIndex);
    // A failed write is reported by the save itself; the change stays in the card in memory and
    // goes out with the next successful save.
    (void)m_database.save(m_messages);
    m_ui->Label2->show();
}

void TkeysForm::refreshDateLine()
{
    if (!partition1Shown())
        return;
    const Card* card = currentCard();
    // A missing card shows dashes; the pointer has to be tested before the row is used.
    m_ui->KeyLastDateLabel->setText(
        card ? keyEnteredText(card->keys[static_cast<std::size_t>(selectedRow() - 1)])
             : QStringLiteral("---"));
    repaintKeysTab();
}

void TkeysForm::repaintKeysTab()
{
    // The items carry the texts too, so that what the grid shows can be read back (by tests and
    // by screen readers); the painting itself is keysTabDrawCell's.
    QTableWidget& grid = *m_ui->keysTab;
    for (int row = 0; row < kGridRows; ++row) {
        for (int column = 0; column < grid.columnCount(); ++column)
            grid.item(row, column)->setText(keysTabCellText(column, row));
    }
    grid.viewport()->update();
}

// Single source of the cell texts, used both for the items and for the painting, so the two cannot
// differ. Row 3, for example, shows "3", then the subscriber and the state of keys[2]; without a
// card only the titles and numbers remain.
QString TkeysForm::keysTabCellText(int column, int row) const
{
    if (row == 0) {
        if (column == 1)
            return QStringLiteral("Абонент");
        return column == 2 ? QStringLiteral("Состояние") : QString();
    }
    if (column == 0)
        return QString::number(row);
    const Card* card = currentCard();
    if (!card || !partition1Shown() || row > kGridRows - 1)
        return {};
    const KeyEntry& entry = card->keys[static_cast<std::size_t>(row - 1)];
    if (column == 1)
        return isKeyInstalled(entry) ? subscriberTableText(entry.subscriber) : QString();
    return keyStateText(entry);
}

void TkeysForm::keysTabDrawCell(QPainter& painter, const QStyleOptionViewItem& option, int column,
                                int row) const
{
    // Tested before the selection below, so a title or number cell keeps its fixed colour even
    // when it has the focus.
    const bool fixed = column == 0 || row < kFixedRows;
    const bool selected = option.state & (QStyle::State_Selected | QStyle::State_HasFocus);
    const QPalette& palette = option.palette;
    QColor background = palette.color(QPalette::Base);
    QColor text = palette.color(QPalette::Text);
    if (fixed) {
        background = kFixedCellColour;
        text = Qt::black;
    } else if (selected) {
        background = palette.color(QPalette::Highlight);
        text = palette.color(QPalette::HighlightedText);
    }
    painter.fillRect(option.rect, background);
    painter.setPen(text);
    painter.setFont(option.font);
    // Lowering only the top edge by 3 moves the centred text down by half of that: in a 24-pixel
    // row the centre goes from 12 to 13.5.
    painter.drawText(option.rect.adjusted(0, kTextTopInset, 0, 0),
                     Qt::AlignHCenter | Qt::AlignVCenter, keysTabCellText(column, row));
}

bool TkeysForm::partition1Shown() const
{
    return m_ui->TabControl1->currentIndex() == kPartition1Tab;
}

// A grid with no current cell reports row -1, which becomes 1, so callers can subtract one and
// index the keys without a further check.
int TkeysForm::selectedRow() const
{
    return std::clamp(m_ui->keysTab->currentRow(), kFixedRows, kGridRows - 1);
}

// May be null, and callers test for that before touching the keys.
Card* TkeysForm::currentCard() const
{
    return m_database.cardInSlot(m_database.currentIndex);
}

}  // namespace k5t
