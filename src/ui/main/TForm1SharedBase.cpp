// The window on a base shared on a server: its notice line, the card held open against other
// installers' saves, and saving one card there.
#include "TForm1.h"

#include "BaseNoticeLine.h"
#include "CardEditor.h"
#include "CardList.h"
#include "data/CardRows.h"

namespace k5t {

void TForm1::setUpSharedBase()
{
    if (!m_database.storage())
        return;
    const QString baseName = m_database.storage()->shownName();
    m_notice = std::make_unique<BaseNoticeLine>(*this, baseName, m_messages);
    setWindowTitle(windowTitle() + QStringLiteral(" - ") + baseName);
    // The card on screen is replaced only while it is merely viewed; edits and a programming in
    // progress keep theirs, and the installer is told that the base has moved on.
    connect(&m_database, &CardDatabase::cardChangedElsewhere, this, [this](int slot, bool taken) {
        if (slot != m_database.currentIndex)
            return;
        if (taken && !isEditing())
            showCard(slot);
        m_notice->showCardChanged(rowOfSlot(slot), taken);
    });
}

QString TForm1::baseNoticeText() const
{
    return m_notice ? m_notice->text() : QString();
}

void TForm1::holdOpenCard()
{
    m_database.hold(isEditing() ? m_database.currentIndex : m_programmedSlot);
}

void TForm1::showBaseState(bool reachable, const QString& problem)
{
    // A base the program could not read at start-up is read now that its server is back.
    if (reachable && !m_database.loadProblem().isEmpty())
        reloadCards();
    if (m_notice)
        m_notice->showBaseState(reachable, problem);
}

void TForm1::showOutbox(int waiting, const QString& note)
{
    if (m_notice)
        m_notice->showOutbox(waiting, note);
}

// A save that did not reach the server leaves the window editing, with every edit in place, so
// that saving again once the server is back needs nothing more.
void TForm1::saveToSharedBase()
{
    if (!m_database.save(m_messages))
        return;
    setEditMode(false);
    // Theirs, if the installer kept theirs; a new card that found its row taken went to another.
    m_list->selectRow(rowOfSlot(m_database.currentIndex));
    showCard(m_database.currentIndex);
}

}  // namespace k5t
