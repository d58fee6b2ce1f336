#pragma once

#include "CheckRecords.h"
#include "records/ControlSessionJournal.h"
#include "records/ProgrammingJournal.h"
#include "records/RecordsDatabase.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace k5t {

class MessageSink;

// Checks kept in the records file beside the card file, or in the server of a base on a server,
// with the journal of device work that the report asks about the latest read-back. A file that
// cannot be used never stops a check: the user is told once, in Russian, and the check goes on
// unrecorded. A check the server does not take goes on in the waiting file on this computer
// (WaitingRecords.h), whole, under a negative id, and moves to the server once it has ended and
// the server takes it; the user is told once.
class JournalCheckRecords final : public CheckRecords {
public:
    JournalCheckRecords(const RecordsPlace& place, MessageSink& messages);
    ~JournalCheckRecords() override;
    JournalCheckRecords(const JournalCheckRecords&) = delete;
    JournalCheckRecords& operator=(const JournalCheckRecords&) = delete;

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
    [[nodiscard]] bool keepHere(ControlSession& session);
    [[nodiscard]] ControlSessionJournal waitingChecks();
    void releaseKeptHere();

    RecordsPlace m_place;
    RecordsDatabase m_records;
    ControlSessionJournal m_checks;
    ProgrammingJournal m_jobs;
    MessageSink& m_messages;
    std::unique_ptr<RecordsDatabase> m_waiting;  // opened when the server first fails a check
    std::vector<qint64> m_keptHere;              // ids in the waiting file, held there
    std::optional<ControlSession> m_lastStored;  // kept here whole if its facts are refused
    bool m_told = false;
    bool m_toldKeptHere = false;
};

}  // namespace k5t
