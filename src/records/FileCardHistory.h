#pragma once

#include "CardHistorySource.h"

namespace k5t {

class CardDatabase;
class Clock;
class MessageSink;
class RevisionKeeper;

// The history of the cards of a file base: the revisions `keeper` keeps in the records file, and
// restores saved through the database's save, so the restore is kept as a revision too and the
// file is backed up as any other save backs it up.
class FileCardHistory final : public CardHistorySource {
public:
    FileCardHistory(CardDatabase& database, RevisionKeeper& keeper, const Clock& clock,
                    MessageSink& messages);

    [[nodiscard]] CardHistory history(int slot) override;
    [[nodiscard]] CardRestore restore(int slot, int number, int fromRevision) override;

private:
    CardDatabase& m_database;
    RevisionKeeper& m_keeper;  // its records file is opened on first use
    const Clock& m_clock;
    MessageSink& m_messages;
};

}  // namespace k5t
