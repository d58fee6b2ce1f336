// The main window's side of «Пусконаладка УОО»: its button and menu entry, and what the
// commissioning window asks of the editor.
#include "BaseNoticeLine.h"
#include "CardEditor.h"
#include "RecordsMenu.h"
#include "TForm1.h"
#include "ui/common/MessageService.h"
#include "ui_TForm1.h"

#include <QAction>
#include <QPushButton>

namespace k5t {

namespace {

// The button's row under «Программировать»: the panel and the window grow by it, nothing moves.
constexpr int kCommissioningRowHeight = 30;

}  // namespace

void TForm1::setCommissioningWindowOpener(WindowOpener opener)
{
    const bool first = !m_commissioningWindowOpener;
    m_commissioningWindowOpener = std::move(opener);
    if (!first)
        return;
    QFrame& panel = *m_ui->Panel1;
    panel.resize(panel.width(), panel.height() + kCommissioningRowHeight);
    setFixedSize(width(), height() + kCommissioningRowHeight);
    if (m_notice)  // it stays the window's last line
        m_notice->moveDown(kCommissioningRowHeight);
    auto* button = new QPushButton(QStringLiteral("Пусконаладка УОО…"), &panel);
    button->setObjectName(QStringLiteral("commissioningBtn"));
    button->setGeometry(m_ui->ProgBtn->x(), panel.height() - kCommissioningRowHeight,
                        m_ui->SpeedButton1->geometry().right() - m_ui->ProgBtn->x() + 1,
                        m_ui->ProgBtn->height());
    connect(button, &QPushButton::clicked, this, &TForm1::commissioningBtnClick);
    auto* action = new QAction(QStringLiteral("Пусконаладка УОО…"), this);
    action->setObjectName(QStringLiteral("commissioningAction"));
    connect(action, &QAction::triggered, this, &TForm1::commissioningBtnClick);
    if (m_recordsMenu != nullptr)
        m_recordsMenu->addEntry(action);
}

void TForm1::commissioningBtnClick()
{
    if (!m_commissioningWindowOpener || m_jobs->state() != JobState::Idle)
        return;
    m_commissioningWindowOpener();
    // The flow may have saved the edits, stamped the card or changed its firmware generation.
    if (!isEditing())
        showCard(m_database.currentIndex);
}

std::optional<QString> TForm1::checkCardInEditor()
{
    return m_editor->checkShowingFailure(m_database.currentIndex);
}

void TForm1::showFailedField(const QString& fieldName)
{
    m_editor->showField(fieldName);
}

std::optional<QString> TForm1::saveEditsInEditor()
{
    if (auto failure = checkCardInEditor())
        return failure;
    storeCard(m_database.currentIndex);
    setEditMode(false);
    m_databaseChanged = true;
    if (!m_database.save(m_messages))
        return QStringLiteral("файл базы карточек не записан");
    return std::nullopt;
}

void TForm1::fixFailedField()
{
    if (!isEditing())
        setEditMode(true);
    m_editor->showFailedField();
}

}  // namespace k5t
