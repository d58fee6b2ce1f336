/*
 * Keeps checks in a vector for as long as the object lives. A check's id is its position plus one,
 * so id 3 lies at index 2; nothing is removed, which keeps the ids valid.
 */
#include "CheckRecords.h"

#include <algorithm>

namespace k5t {

bool CheckRecordsInMemory::store(ControlSession& session)
{
    if (session.id > 0 && session.id <= static_cast<qint64>(m_stored.size())) {
        m_stored[static_cast<std::size_t>(session.id - 1)] = session;
        return true;
    }
    // An id that is zero or beyond the end is replaced by the next free one, which the caller gets
    // back through the session.
    session.id = static_cast<qint64>(m_stored.size()) + 1;
    m_stored.push_back(session);
    return true;
}

std::optional<ControlSession> CheckRecordsInMemory::latestCheck(const Card& card, int row)
{
    const auto newest =
        std::find_if(m_stored.rbegin(), m_stored.rend(), [&](const ControlSession& stored) {
            // A device code other than 0 identifies the card by itself; code 0 needs the row as
            // well.
            return stored.deviceCode == card.deviceCode
                   && (card.deviceCode != 0 || stored.row == row);
        });
    if (newest == m_stored.rend())
        return std::nullopt;
    return *newest;
}

}  // namespace k5t
