#include "OneWireKeyConfirmation.h"

#include <algorithm>

namespace k5t {

bool sameKeySerial(const OneWireId& a, const OneWireId& b)
{
    return std::equal(a.begin() + 1, a.begin() + 7, b.begin() + 1);
}

int OneWireKeyConfirmation::addRead(const OneWireId& identifier, std::int64_t tickMs)
{
    if (m_count == 0) {
        m_candidate = identifier;
        m_count = 1;
    } else if (!sameKeySerial(identifier, m_candidate)) {
        m_count = 0;
    } else if (spacedFromLastCount(tickMs)) {
        m_lastTick = static_cast<std::uint32_t>(tickMs);
        ++m_count;
    }
    return m_count;
}

bool OneWireKeyConfirmation::spacedFromLastCount(std::int64_t tickMs) const
{
    // A 32-bit millisecond tick wraps after 49 days; the unsigned difference still holds across it.
    return !m_lastTick || static_cast<std::uint32_t>(tickMs) - *m_lastTick > kSpacingMs;
}

}  // namespace k5t
