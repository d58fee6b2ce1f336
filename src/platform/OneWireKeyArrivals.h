#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <optional>

namespace k5t {

// Tells, from successive listings of the keys on a bus, which key a person touched last.
//
// The kernel's list of slaves lags: it searches the bus every few seconds and keeps a removed key
// for several searches. A key that is still listed when the reader opens is most likely the one
// just read for the previous row, so it counts only once it has left a listing and come back.
// Among the keys listed, the one that arrived last is the one being touched; keys arriving in the
// same listing arrive in the listing's order (the kernel appends what it finds).
class OneWireKeyArrivals {
public:
    explicit OneWireKeyArrivals(const QStringList& listedAtOpen = {});

    // Takes the keys as the bus lists them now, in the listing's order.
    void see(const QStringList& keys);

    // The key that arrived last among those listed now; none when no listed key has arrived.
    [[nodiscard]] std::optional<QString> newest() const;

private:
    QSet<QString> m_stale;                    // listed at open and not yet gone
    std::map<QString, std::uint64_t> m_seen;  // arrived keys listed now -> order of arrival
    std::uint64_t m_arrivals = 0;
};

}  // namespace k5t
