/*
 * Keeps checks in a vector in the order they were first stored, with each id being the position
 * plus one. The searches for the latest and the unfinished check both go through checks(), which
 * returns copies, newest first.
 */
#include "CheckRecords.h"

#include <algorithm>
#include <iterator>

namespace k5t {

bool CheckRecordsInMemory::store(ControlSession& session)
{
    // Id 3 lives at index 2. An id of 0, or one past the end, is replaced by the next free number
    // and the check appended.
    if (session.id > 0 && session.id <= static_cast<qint64>(m_stored.size())) {
        m_stored[static_cast<std::size_t>(session.id - 1)] = session;
        return true;
    }
    session.id = static_cast<qint64>(m_stored.size()) + 1;
    m_stored.push_back(session);
    return true;
}

std::optional<ControlSession> CheckRecordsInMemory::latestCheck(const Card& card, int row)
{
    std::vector<ControlSession> all = checks(card, row);
    if (all.empty())
        return std::nullopt;
    return std::move(all.front());
}

std::optional<ControlSession> CheckRecordsInMemory::unfinishedCheck(const Card& card, int row)
{
    for (ControlSession& check : checks(card, row)) {
        if (check.endedAtMs == 0)
            return std::move(check);
    }
    return std::nullopt;
}

std::vector<ControlSession> CheckRecordsInMemory::checks(const Card& card, int row)
{
    std::vector<ControlSession> found;
    std::copy_if(m_stored.rbegin(), m_stored.rend(), std::back_inserter(found),
                 [&](const ControlSession& stored) {
                     // Device code 0 does not tell devices apart, so such checks must also match
                     // the row.
                     return stored.deviceCode == card.deviceCode
                            && (card.deviceCode != 0 || stored.row == row);
                 });
    return found;
}

// The first facts fixed for a check stay; a later call changes nothing and still returns true.
bool CheckRecordsInMemory::fixFacts(qint64 checkId, const FixedCheckFacts& facts)
{
    (void)m_facts.try_emplace(checkId, facts);
    return true;
}

std::optional<FixedCheckFacts> CheckRecordsInMemory::fixedFacts(qint64 checkId)
{
    const auto found = m_facts.find(checkId);
    if (found == m_facts.end())
        return std::nullopt;
    return found->second;
}

}  // namespace k5t
