// The window's side of the records kept beside the card file: the journal of its jobs, and the
// records menu that reads the window's card and reloads its list.
#include "TForm1.h"

#include "ui_TForm1.h"

#include "CardEditor.h"
#include "CardList.h"
#include "RecordsMenu.h"
#include "data/CardRows.h"

namespace k5t {

void TForm1::setRecords(WindowRecords records)
{
    m_jobs->setJournal(records.addJournalEntry);
    if (m_recordsMenu != nullptr) {
        m_recordsMenu->setRecords(std::move(records));
        return;
    }
    RecordsMenu::Window window;
    window.widget = this;
    window.list = m_ui->SetsGrid;
    window.dialogs = [this] { return m_dialogs; };
    window.busy = [this] { return isEditing() || m_jobs->state() != JobState::Idle; };
    window.cardOnScreen = [this] { return cardOnScreen(); };
    window.reloadCards = [this] { reloadCards(); };
    window.showCard = [this](int slot) { showCard(slot); };
    m_recordsMenu = new RecordsMenu(std::move(window), std::move(records), m_database, m_messages);
}

void TForm1::setBaseChoiceOpener(WindowOpener opener)
{
    // A base on a server is backed up there (pg_dump), not in files beside the program.
    if (m_database.storage() && m_recordsMenu != nullptr)
        m_recordsMenu->hideBackups();
    if (m_recordsMenu != nullptr)
        m_recordsMenu->addBaseChoice(std::move(opener), [this] { return !isEditing(); });
}

void TForm1::reloadCards()
{
    const int row = rowOfSlot(m_database.currentIndex);
    (void)m_database.load();
    m_list->refreshAll();
    m_database.clearSelection();  // so the row shown is filled again from the file
    m_list->selectRow(row > 0 ? row : 1);
    SetsGridClick();
}

}  // namespace k5t
