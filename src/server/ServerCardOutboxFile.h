#pragma once

#include "data/Card.h"

#include <QByteArray>

#include <vector>

// The file in which a programming's stamp waits while the server of its base is away: a JSON list
// of the slot, the revision that was programmed and the card's bytes. It is read back from disk,
// where anything may have become of it: what is not a whole stamp of a real slot is left out.
namespace k5t {

struct WaitingStamp {
    int slot = -1;
    qint64 programmedRevision = 0;
    Card card{};
};

[[nodiscard]] std::vector<WaitingStamp> readOutboxStamps(const QByteArray& bytes);
[[nodiscard]] QByteArray outboxBytes(const std::vector<WaitingStamp>& stamps);

}  // namespace k5t
