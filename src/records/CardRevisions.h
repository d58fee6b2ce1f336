#pragma once

#include "CardRevision.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace k5t {

class RecordsDatabase;

// The revisions of the cards of a file base, kept in the records file beside it.
class CardRevisions {
public:
    explicit CardRevisions(RecordsDatabase& records) : m_records(records) {}

    // Oldest first; empty when none is kept or the file cannot be read (records().problem()).
    [[nodiscard]] std::vector<CardRevision> list(int slot);
    [[nodiscard]] std::optional<CardRevision> find(int slot, int number);
    [[nodiscard]] std::optional<CardRevision> newest(int slot);

    // What one save of a slot leaves: `onDisk` is the card the file held before the save, `saved`
    // the card written. A version on disk that no revision has kept is kept first, as saved by an
    // unknown program; then `saved`, unless it is the newest kept already. One transaction.
    bool keep(int slot, const Card& onDisk, const Card& saved, const QString& savedBy,
              const QDateTime& nowUtc);

    [[nodiscard]] RecordsDatabase& records() { return m_records; }

private:
    RecordsDatabase& m_records;
};

}  // namespace k5t
