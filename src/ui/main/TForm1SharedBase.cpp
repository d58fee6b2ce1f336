// The window on a base shared on a server: the line that tells about the server and about other
// installers' saves, and saving one card there.
#include "TForm1.h"

#include "ui_TForm1.h"

#include "CardListMenu.h"
#include "data/CardRows.h"
#include "ui/common/MessageService.h"

#include <QAction>
#include <QLabel>
#include <QMenu>

namespace k5t {

namespace {

// Two lines: a notice about another installer's save is longer than the window is wide.
constexpr int kSharedNoticeHeight = 34;

}  // namespace

void TForm1::setUpSharedBase()
{
    if (!m_database.storage())
        return;
    const int noticeTop = height();
    setFixedSize(width(), noticeTop + kSharedNoticeHeight);
    m_baseNotice = new QLabel(this);
    m_baseNotice->setObjectName(QStringLiteral("baseNotice"));
    m_baseNotice->setWordWrap(true);
    m_baseNotice->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_baseNotice->setGeometry(6, noticeTop, width() - 12, kSharedNoticeHeight - 2);
    showBaseNoticeAtRest();
    setWindowTitle(windowTitle() + QStringLiteral(" - ") + m_database.storage()->shownName());
    connect(&m_database, &CardDatabase::cardChangedElsewhere, this, &TForm1::takeChangeElsewhere);
}

QString TForm1::baseNoticeText() const
{
    return m_baseNotice ? m_baseNotice->text() : QString();
}

void TForm1::showBaseNotice(const QString& text, bool alarming)
{
    if (!m_baseNotice)
        return;
    m_baseNotice->setText(text);
    m_baseNotice->setStyleSheet(alarming ? QStringLiteral("color: #a00000; font-weight: bold")
                                         : QString());
    m_cardChangeNoticeShown = false;
}

// What the line says when nothing is going on: which base, or the stamps still waiting for it.
void TForm1::showBaseNoticeAtRest()
{
    if (m_stampsWaiting > 0) {
        showOutbox(m_stampsWaiting, {});
        return;
    }
    showBaseNotice(
        QStringLiteral("База карточек на сервере %1").arg(m_database.storage()->shownName()),
        false);
}

// A notice that the installer's open card was changed elsewhere is about that edit only: once it
// is saved, its conflict settled or the edit given up, the notice no longer holds.
void TForm1::endCardChangeNotice()
{
    if (m_cardChangeNoticeShown)
        showBaseNoticeAtRest();
}

void TForm1::holdOpenCard()
{
    m_database.hold(m_editMode ? m_database.currentIndex : m_programmedSlot);
}

void TForm1::showBaseState(bool reachable, const QString& problem)
{
    if (reachable) {
        // A base the program could not read at start-up is read now that its server is back.
        if (!m_database.loadProblem().isEmpty())
            reloadCards();
        if (m_stampsWaiting > 0)
            return;  // the outbox tells of itself
        showBaseNotice(QStringLiteral("Связь с сервером базы карточек восстановлена."), false);
        return;
    }
    showBaseNotice(problem.section(QLatin1Char('\n'), 0, 0)
                       + QStringLiteral(" Несохранённые изменения остаются в окне.")
                       + (m_stampsWaiting > 0 ? QStringLiteral(" Отметки о программировании "
                                                               "ждут записи на сервер.")
                                              : QString()),
                   true);
}

void TForm1::showOutbox(int waiting, const QString& note)
{
    const bool wasWaiting = std::exchange(m_stampsWaiting, waiting) > 0;
    if (!note.isEmpty())
        m_messages.inform(QStringLiteral("Внимание"), note, MessageIcon::Warning);
    if (waiting > 0)
        showBaseNotice(QStringLiteral("Ожидают записи на сервер (сохранены на этом компьютере): "
                                      "отметок о программировании — %1.")
                           .arg(waiting),
                       true);
    else if (wasWaiting)
        showBaseNotice(QStringLiteral("Отметки о программировании записаны на сервер."), false);
}

// The card on screen is replaced only while it is merely viewed; edits and a programming in
// progress keep theirs, and the installer is told that the base has moved on.
void TForm1::takeChangeElsewhere(int slot, bool taken)
{
    if (slot != m_database.currentIndex)
        return;
    if (taken) {
        if (!m_editMode)
            showCard(slot);
        showBaseNotice(QStringLiteral("Карточку в строке %1 изменил другой монтажник; показана "
                                      "её новая версия.")
                           .arg(rowOfSlot(slot)),
                       false);
        return;
    }
    showBaseNotice(QStringLiteral("Карточку в строке %1 только что изменил другой монтажник. "
                                  "Ваша версия на экране не тронута; при сохранении будет "
                                  "показано, чем они различаются.")
                       .arg(rowOfSlot(slot)),
                   true);
    m_cardChangeNoticeShown = true;
}

// A save that did not reach the server leaves the window editing, with every edit in place, so
// that saving again once the server is back needs nothing more.
void TForm1::saveToSharedBase()
{
    if (!m_database.save(m_messages))
        return;
    m_editMode = false;
    setEditMode(false);
    // Theirs, if the installer kept theirs; a new card that found its row taken went to another.
    selectListRow(rowOfSlot(m_database.currentIndex));
    showCard(m_database.currentIndex);
}

void TForm1::setBaseChoiceOpener(WindowOpener opener)
{
    m_baseChoiceOpener = std::move(opener);
    // A base on a server is backed up there (pg_dump), not in files beside the program.
    if (m_database.storage() && m_backupsAction != nullptr)
        m_backupsAction->setVisible(false);
    if (m_baseChoiceAction != nullptr || m_cardListMenu == nullptr)
        return;
    m_baseChoiceAction = new QAction(QStringLiteral("База карточек…"), this);
    m_baseChoiceAction->setObjectName(QStringLiteral("baseChoiceAction"));
    m_baseChoiceAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    m_baseChoiceAction->setShortcutContext(Qt::WindowShortcut);
    addAction(m_baseChoiceAction);
    m_cardListMenu->menu().addSeparator();
    m_cardListMenu->menu().addAction(m_baseChoiceAction);
    connect(m_baseChoiceAction, &QAction::triggered, this, [this] {
        if (m_baseChoiceOpener && !m_editMode)
            m_baseChoiceOpener();
    });
}

}  // namespace k5t
