#pragma once

#include "JournalEntry.h"

#include <QVariantList>

#include <optional>
#include <vector>

namespace k5t {

class RecordsDatabase;

// The journal of device work in the records file: every programming and read-back, whatever its
// outcome, one transaction per entry. A failure is never thrown: it returns false or nothing, and
// the records file's problem() says why.
class ProgrammingJournal {
public:
    explicit ProgrammingJournal(RecordsDatabase& records) : m_records(records) {}

    // Adds `entry` and gives it its id.
    bool add(JournalEntry& entry);

    // Entries newest first: every one, or those of a card, which are the entries of its row and
    // those of its device code (a card keeps its history when it moves to another row).
    [[nodiscard]] std::vector<JournalEntry> entries();
    [[nodiscard]] std::vector<JournalEntry> entriesOfCard(int row,
                                                          std::optional<std::uint32_t> deviceCode);
    // The newest programming of this device code that succeeded.
    [[nodiscard]] std::optional<JournalEntry> lastSuccessfulWrite(std::uint32_t deviceCode);
    // The newest read-back of this device code that brought its image. A device whose code is
    // still 0 is every unset device: only the reads that found the card in `row` are its own.
    [[nodiscard]] std::optional<JournalEntry> lastSuccessfulRead(std::uint32_t deviceCode, int row);

    [[nodiscard]] RecordsDatabase& records() { return m_records; }

private:
    [[nodiscard]] std::vector<JournalEntry> select(const QString& condition,
                                                   const QVariantList& values, int limit = 0);

    RecordsDatabase& m_records;
};

// Sets the entry's time from the local clock reading `localNow`.
void stampEntryTime(JournalEntry& entry, const QDateTime& localNow);

}  // namespace k5t
