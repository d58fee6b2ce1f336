#pragma once

#include "data/Card.h"
#include "data/ControlSession.h"

#include <QVariantList>

#include <cstdint>
#include <optional>
#include <vector>

namespace k5t {

class RecordsDatabase;

// What a check's report states beyond the check itself, fixed when the check ended.
struct FixedCheckFacts {
    Card card{};
    std::optional<qint64> readBackAtMs;  // none: the journal held no read-back of the device
    int readBackDifferences = 0;
    QString readBackVersion;
};

// The checks of running devices in the records file, beside the journal of device work: one
// transaction per check, its changes, commands, keys and link problems in tables of their own. A
// failure is never thrown: it returns false or nothing, and the records file's problem() says why.
class ControlSessionJournal {
public:
    explicit ControlSessionJournal(RecordsDatabase& records) : m_records(records) {}

    // Stores a check, finished or still going on, and gives it its id.
    bool add(ControlSession& session);
    // Brings a check stored earlier up to date: its end, its count of answers, and what it saw
    // since. The changes, keys and loops it kept are only ever appended to, so only the new ones
    // are written; the commands (whose confirmation comes later) and the problem counts are
    // written whole.
    bool update(const ControlSession& session);

    // The newest check of this device, found by its device code; a card whose code is still 0 (not
    // yet set) only finds the checks made for its own row.
    [[nodiscard]] std::optional<ControlSession> latestOfDevice(std::uint32_t deviceCode, int row);
    // The same, among the checks that never ended (cut off by a crash): one to resume.
    [[nodiscard]] std::optional<ControlSession> unfinishedOfDevice(std::uint32_t deviceCode,
                                                                   int row);
    // Every check of this device, newest first, by the same rule.
    [[nodiscard]] std::vector<ControlSession> allOfDevice(std::uint32_t deviceCode, int row);
    // Every check of every device, oldest first.
    [[nodiscard]] std::vector<ControlSession> everyCheck();

    // Keeps the facts of an ended check; a check's facts are kept once and never replaced.
    bool fixFacts(qint64 sessionId, const FixedCheckFacts& facts);
    [[nodiscard]] std::optional<FixedCheckFacts> fixedFacts(qint64 sessionId);

private:
    [[nodiscard]] std::vector<ControlSession> ofDevice(std::uint32_t deviceCode, int row,
                                                       bool unfinishedOnly, int limit);
    [[nodiscard]] std::vector<ControlSession> select(const QString& conditionAndOrder,
                                                     const QVariantList& values);
    [[nodiscard]] std::optional<ControlSession> newestOfDevice(std::uint32_t deviceCode, int row,
                                                               bool unfinishedOnly);
    [[nodiscard]] bool readDetails(ControlSession& session);

    RecordsDatabase& m_records;
};

}  // namespace k5t
