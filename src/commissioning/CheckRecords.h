#pragma once

#include "data/Card.h"
#include "data/ControlSession.h"
#include "records/ControlSessionJournal.h"
#include "report/CommissioningReport.h"

#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace k5t {

// Where checks are kept and what the report asks of the journal. The program keeps them in the
// records file beside the card file; tests and a program without one keep them in memory.
class CheckRecords {
public:
    virtual ~CheckRecords() = default;
    // Stores a check as it stands, finished or going on: the first time it gets its id, later
    // times bring the stored one up to date. False when it could not be kept (the keeper tells
    // the user).
    virtual bool store(ControlSession& session) = 0;
    // The newest check of the card's device.
    [[nodiscard]] virtual std::optional<ControlSession> latestCheck(const Card& card, int row) = 0;
    // The newest check of the card's device that never ended, to be resumed.
    [[nodiscard]] virtual std::optional<ControlSession> unfinishedCheck(const Card&, int)
    {
        return std::nullopt;
    }
    // Every check of the card's device, newest first.
    [[nodiscard]] virtual std::vector<ControlSession> checks(const Card& card, int row)
    {
        std::optional<ControlSession> latest = latestCheck(card, row);
        return latest ? std::vector<ControlSession>{std::move(*latest)}
                      : std::vector<ControlSession>{};
    }
    // What the report of an ended check states beyond the check, kept once, when it ends.
    virtual bool fixFacts(qint64 /*checkId*/, const FixedCheckFacts& /*facts*/) { return false; }
    [[nodiscard]] virtual std::optional<FixedCheckFacts> fixedFacts(qint64 /*checkId*/)
    {
        return std::nullopt;
    }
    // The newest read-back of the card's device, compared with the card.
    [[nodiscard]] virtual std::optional<ReadBackComparison> latestReadBack(const Card& card,
                                                                           int row) = 0;
    // Why the last question went unanswered, in Russian; empty when the answer can be trusted
    // (nothing found then means there is nothing).
    [[nodiscard]] virtual QString problem() const { return {}; }
};

class CheckRecordsInMemory final : public CheckRecords {
public:
    bool store(ControlSession& session) override;
    [[nodiscard]] std::optional<ControlSession> latestCheck(const Card& card, int row) override;
    [[nodiscard]] std::optional<ControlSession> unfinishedCheck(const Card& card, int row) override;
    [[nodiscard]] std::vector<ControlSession> checks(const Card& card, int row) override;
    bool fixFacts(qint64 checkId, const FixedCheckFacts& facts) override;
    [[nodiscard]] std::optional<FixedCheckFacts> fixedFacts(qint64 checkId) override;
    [[nodiscard]] std::optional<ReadBackComparison> latestReadBack(const Card&, int) override
    {
        return readBack;
    }

    [[nodiscard]] const std::vector<ControlSession>& stored() const { return m_stored; }

    std::optional<ReadBackComparison> readBack;  // what latestReadBack answers

private:
    std::vector<ControlSession> m_stored;
    std::map<qint64, FixedCheckFacts> m_facts;
};

}  // namespace k5t
