#pragma once

#include "CheckRecords.h"
#include "records/ControlSessionJournal.h"
#include "records/ProgrammingJournal.h"
#include "records/RecordsDatabase.h"

#include <QString>

namespace k5t {

class MessageSink;

// Checks kept in the records file beside the card file, with the journal of device work that the
// report asks about the latest read-back. A file that cannot be used never stops a check: the user
// is told once, in Russian, and the check goes on unrecorded.
class JournalCheckRecords final : public CheckRecords {
public:
    JournalCheckRecords(const QString& journalPath, MessageSink& messages);

    bool store(ControlSession& session) override;
    [[nodiscard]] std::optional<ControlSession> latestCheck(const Card& card, int row) override;
    [[nodiscard]] std::optional<ControlSession> unfinishedCheck(const Card& card, int row) override;
    [[nodiscard]] std::vector<ControlSession> checks(const Card& card, int row) override;
    bool fixFacts(qint64 checkId, const FixedCheckFacts& facts) override;
    [[nodiscard]] std::optional<FixedCheckFacts> fixedFacts(qint64 checkId) override;
    [[nodiscard]] std::optional<ReadBackComparison> latestReadBack(const Card& card,
                                                                   int row) override;

    [[nodiscard]] QString problem() const override { return m_records.problem(); }

private:
    void tellOnce();

    RecordsDatabase m_records;
    ControlSessionJournal m_checks;
    ProgrammingJournal m_jobs;
    MessageSink& m_messages;
    bool m_told = false;
};

}  // namespace k5t
