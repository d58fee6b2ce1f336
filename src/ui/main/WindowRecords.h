#pragma once

#include "data/Card.h"
#include "records/JournalEntry.h"
#include "records/RecordsPlace.h"

#include <QString>

#include <functional>

namespace k5t {

class CardHistorySource;
class DatabaseBackups;

// What the main window needs of the records kept beside the card file; start-up provides it.
struct WindowRecords {
    // Adds an entry without waiting for the disk (the journal has a thread of its own).
    std::function<void(JournalEntry)> addJournalEntry;
    // The journal, read on the user-interface thread by the history and the comparison.
    RecordsPlace journal;
    DatabaseBackups* backups = nullptr;
    // Told after a restore has replaced the card file, so the next save is not taken for a
    // second program's.
    std::function<void()> cardFileReplaced;
    // "Отчёт о проверке…": the report of the newest recorded check of the card in `row`.
    std::function<void(const Card& card, int row)> showCheckReport;
    // «История карточки…»: the revisions of the base's cards, file or server.
    CardHistorySource* cardHistory = nullptr;
};

}  // namespace k5t
