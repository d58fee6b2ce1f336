// The main window's side of «Пусконаладка УОО»: its button and menu entry, and what the
// commissioning window asks of the editor.
#include "CardListMenu.h"
#include "CardValidation.h"
#include "TForm1.h"
#include "ui/common/MessageService.h"
#include "ui_TForm1.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>

namespace k5t {

namespace {

// The button's row under «Программировать»: the panel and the window grow by it, nothing moves.
constexpr int kCommissioningRowHeight = 30;

// Brings the tab pages that hold `field` to the front, then gives it the focus.
void revealEditorField(QWidget& field)
{
    for (QWidget* inner = &field; inner != nullptr; inner = inner->parentWidget()) {
        QWidget* stack = inner->parentWidget();
        auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
        if (tabs != nullptr && tabs->indexOf(inner) >= 0)
            tabs->setCurrentWidget(inner);
    }
    field.setFocus(Qt::OtherFocusReason);
}

}  // namespace

void TForm1::setCommissioningWindowOpener(WindowOpener opener)
{
    m_commissioningWindowOpener = std::move(opener);
    if (m_commissioningButton != nullptr)
        return;
    QFrame& panel = *m_ui->Panel1;
    panel.resize(panel.width(), panel.height() + kCommissioningRowHeight);
    setFixedSize(width(), height() + kCommissioningRowHeight);
    if (m_baseNotice != nullptr)  // it stays the window's last line
        m_baseNotice->move(m_baseNotice->x(), m_baseNotice->y() + kCommissioningRowHeight);
    m_commissioningButton = new QPushButton(QStringLiteral("Пусконаладка УОО…"), &panel);
    m_commissioningButton->setObjectName(QStringLiteral("commissioningBtn"));
    m_commissioningButton->setGeometry(
        m_ui->ProgBtn->x(), panel.height() - kCommissioningRowHeight,
        m_ui->SpeedButton1->geometry().right() - m_ui->ProgBtn->x() + 1, m_ui->ProgBtn->height());
    connect(m_commissioningButton, &QPushButton::clicked, this, &TForm1::commissioningBtnClick);
    m_commissioningAction = new QAction(QStringLiteral("Пусконаладка УОО…"), this);
    m_commissioningAction->setObjectName(QStringLiteral("commissioningAction"));
    connect(m_commissioningAction, &QAction::triggered, this, &TForm1::commissioningBtnClick);
    if (m_cardListMenu != nullptr)
        m_cardListMenu->menu().addAction(m_commissioningAction);
}

void TForm1::commissioningBtnClick()
{
    if (!m_commissioningWindowOpener || jobState() != JobState::Idle)
        return;
    m_commissioningWindowOpener();
    // The flow may have saved the edits, stamped the card or changed its firmware generation.
    if (!m_editMode)
        showCard(m_database.currentIndex);
}

std::optional<QString> TForm1::checkCardInEditor()
{
    const auto failure = firstFailedCheckOf(checkInput(), m_database, m_database.currentIndex);
    if (!failure)
        return std::nullopt;
    showFailedField(failure->fieldName);
    return failure->message;
}

void TForm1::showFailedField(const QString& fieldName)
{
    m_failedField = fieldName;
    if (auto* field = findChild<QWidget*>(m_failedField))
        revealEditorField(*field);
}

std::optional<QString> TForm1::saveEditsInEditor()
{
    if (auto failure = checkCardInEditor())
        return failure;
    storeCard(m_database.currentIndex);
    m_editMode = false;
    setEditMode(false);
    m_databaseChanged = true;
    if (!m_database.save(m_messages))
        return QStringLiteral("файл базы карточек не записан");
    return std::nullopt;
}

void TForm1::fixFailedField()
{
    if (!m_editMode) {
        m_editMode = true;
        setEditMode(true);
    }
    if (auto* field = findChild<QWidget*>(m_failedField))
        revealEditorField(*field);
}

QString TForm1::chosenCableSerial()
{
    ChooseCable();
    return m_jobs->cableSerial();
}

}  // namespace k5t
