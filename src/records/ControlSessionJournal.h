#pragma once

#include "data/ControlSession.h"

#include <cstdint>
#include <optional>

namespace k5t {

class RecordsDatabase;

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

private:
    [[nodiscard]] std::optional<ControlSession> newestOfDevice(std::uint32_t deviceCode, int row,
                                                               bool unfinishedOnly);
    [[nodiscard]] bool readDetails(ControlSession& session);

    RecordsDatabase& m_records;
};

}  // namespace k5t
