/*
 * Keeps two sets of listed keys, those left over from the opening and those that arrived since,
 * and numbers the arrivals to find the newest.
 */
#include "OneWireKeyArrivals.h"

#include <algorithm>

namespace k5t {

OneWireKeyArrivals::OneWireKeyArrivals(const QStringList& listedAtOpen)
    : m_stale(listedAtOpen.begin(), listedAtOpen.end())
{}

// With A listed at open, the listings [A], [], [A], [A, B] give no key, no key, A, then B. If B
// leaves, A is the newest again; if B returns, it gets a higher number.
void OneWireKeyArrivals::see(const QStringList& keys)
{
    const QSet<QString> listed(keys.begin(), keys.end());
    m_stale.intersect(listed);
    std::erase_if(m_seen, [&listed](const auto& entry) { return !listed.contains(entry.first); });
    for (const QString& key : keys) {
        if (!m_stale.contains(key) && !m_seen.contains(key))
            m_seen.emplace(key, ++m_arrivals);
    }
}

std::optional<QString> OneWireKeyArrivals::newest() const
{
    const auto last =
        std::max_element(m_seen.begin(), m_seen.end(),
                         [](const auto& a, const auto& b) { return a.second < b.second; });
    if (last == m_seen.end())
        return std::nullopt;
    return last->first;
}

}  // namespace k5t
