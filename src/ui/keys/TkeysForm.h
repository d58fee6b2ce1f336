#pragma once

#include "KeySubscribers.h"

#include <QDialog>

#include <memory>

class QPainter;
class QStyleOptionViewItem;

namespace Ui {
class TkeysForm;
}

namespace k5t {

class CardDatabase;
class KeyEntryDialog;
class MessageService;

// The touch-memory keys of partition 1 of the current card (the database's `currentIndex`): six
// slots shown in `keysTab`, filled from the reader or by typing, overwritten or deleted. The card
// in the database is edited directly and the database file is written after every change, so
// closing the window has nothing left to save.
class TkeysForm final : public QDialog {
    Q_OBJECT

public:
    TkeysForm(CardDatabase& database, KeyEntryDialog& enterKeyDialog, KeyEntryDialog& manualKeyDlg,
              MessageService& messages, QWidget* parent = nullptr);
    ~TkeysForm() override;

    // The text a cell of `keysTab` shows, as keysTabDrawCell paints it.
    [[nodiscard]] QString keysTabCellText(int column, int row) const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormActivate();
    void TabControl1Change();
    void keyEnterBtnClick();
    void keyManualBtnClick();
    void keyDelBtnClick();
    void keysTabDrawCell(QPainter& painter, const QStyleOptionViewItem& option, int column,
                         int row) const;

    void setUpKeysTab();
    void addKeyFrom(KeyEntryDialog& dialog);
    void afterKeyChange();
    void refreshDateLine();
    void repaintKeysTab();
    [[nodiscard]] bool partition1Shown() const;
    [[nodiscard]] int selectedRow() const;  // 1..6
    [[nodiscard]] Card* currentCard() const;

    std::unique_ptr<Ui::TkeysForm> m_ui;
    CardDatabase& m_database;
    KeyEntryDialog& m_enterKeyDialog;
    KeyEntryDialog& m_manualKeyDlg;
    MessageService& m_messages;
};

}  // namespace k5t
