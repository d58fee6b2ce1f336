/*
 * Parses a backup into scratch cards, counts the used ones and compares them slot by slot with the
 * cards in memory, changing neither.
 */
#include "BackupSummary.h"

#include "data/CardDatabaseFile.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <vector>

namespace k5t {

std::optional<BackupSummary> summarizeBackup(const QString& path, std::span<const Card> current)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return std::nullopt;
    std::vector<Card> cards(kSlotCount);
    Card newCardTemplate{};
    if (readCardDatabase(file, file.size(), cards, newCardTemplate).status != LoadStatus::Loaded)
        return std::nullopt;
    BackupSummary summary;
    summary.usedCards = int(std::count_if(cards.begin(), cards.end(), isCardUsed));
    // Slots beyond the shorter of the two are not counted as differing: with 3 current cards, only
    // slots 0 to 2 are compared.
    const std::size_t compared = std::min(cards.size(), current.size());
    for (std::size_t slot = 0; slot < compared; ++slot)
        if (std::memcmp(&cards[slot], &current[slot], sizeof(Card)) != 0)
            ++summary.differingCards;
    return summary;
}

}  // namespace k5t
