#pragma once

#include "data/Card.h"

#include <QString>

#include <optional>
#include <span>

namespace k5t {

struct BackupSummary {
    int usedCards = 0;
    int differingCards = 0;  // slots whose card is not byte for byte the current one
};

// What a backup holds against the cards now in memory; nothing when it is not a whole card file.
[[nodiscard]] std::optional<BackupSummary> summarizeBackup(const QString& path,
                                                           std::span<const Card> current);

}  // namespace k5t
