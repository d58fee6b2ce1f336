#pragma once

#include "data/KeyCode.h"

#include <cstdint>
#include <optional>

namespace k5t {

// A key counts as read once the reader has reported the same key four times. After the first
// report the next one counts at once; each later one only when more than 300 ms have passed since
// the last counted report, so a key must really be touched again (or held) to be confirmed.
// Another key starts the count afresh. Only the serial number tells keys apart: the family code and
// the check byte are ignored.
class OneWireKeyConfirmation {
public:
    static constexpr int kNeeded = 4;
    static constexpr std::uint32_t kSpacingMs = 300;

    // Takes one successful read made at `tickMs`; returns the count after it.
    int addRead(const OneWireId& identifier, std::int64_t tickMs);

    [[nodiscard]] int count() const { return m_count; }
    [[nodiscard]] bool confirmed() const { return m_count >= kNeeded; }
    [[nodiscard]] const OneWireId& candidate() const { return m_candidate; }

private:
    [[nodiscard]] bool spacedFromLastCount(std::int64_t tickMs) const;

    int m_count = 0;
    OneWireId m_candidate{};
    // No counted read yet: the next one counts whatever the tick. Kept when another key resets
    // the count.
    std::optional<std::uint32_t> m_lastTick;
};

[[nodiscard]] bool sameKeySerial(const OneWireId& a, const OneWireId& b);

}  // namespace k5t
