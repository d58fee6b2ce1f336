#include "CardMerge.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string_view>

namespace k5t {

namespace {

std::span<const std::uint8_t> fieldBytes(const CardField& field, const Card& card)
{
    return cardBytes(card).subspan(field.offset, field.width);
}

std::string_view textOf(std::span<const std::uint8_t> bytes)
{
    const auto* chars = reinterpret_cast<const char*>(bytes.data());
    return {chars, strnlen(chars, bytes.size())};
}

bool isChangeDate(const CardField& field)
{
    return field.offset == offsetof(Card, changedAt);
}

// Bytes outside every field of the table: nobody sees them, so nobody is asked about them.
std::vector<bool> uncoveredBytes()
{
    std::vector<bool> uncovered(kCardSize, true);
    for (const CardField& field : cardFields())
        std::fill_n(uncovered.begin() + std::ptrdiff_t(field.offset), field.width, false);
    return uncovered;
}

// Whether any byte was taken from mine.
bool mergeUncoveredBytes(const Card& base, const Card& mine, Card& merged)
{
    static const std::vector<bool> uncovered = uncoveredBytes();
    const auto baseBytes = cardBytes(base);
    const auto mineBytes = cardBytes(mine);
    const auto mergedBytes = cardBytes(merged);
    bool taken = false;
    for (std::size_t i = 0; i < kCardSize; ++i) {
        if (uncovered[i] && mineBytes[i] != baseBytes[i]) {
            mergedBytes[i] = mineBytes[i];
            taken = true;
        }
    }
    return taken;
}

// The packed dates are read by value: std::max would bind references to misaligned fields.
double laterChangeDate(const Card& a, const Card& b)
{
    const double first = a.changedAt;
    const double second = b.changedAt;
    return first > second ? first : second;
}

// The change date tells that a card changed, not how: it goes with whatever of mine is taken, the
// later one where both dated a change. A card emptied on one side (its date cleared) and changed
// on the other is a conflict like any other field.
void mergeChangeDate(const CardField& date, const Card& base, const Card& theirs, const Card& mine,
                     bool mineTaken, CardMerge& merge)
{
    if (sameFieldValue(date, base, theirs)) {
        if (mineTaken)
            copyField(date, mine, merge.merged);
    } else if (!isCardUsed(mine) || !isCardUsed(theirs)) {
        merge.conflicts.push_back(&date);
    } else if (mineTaken) {
        merge.merged.changedAt = laterChangeDate(theirs, mine);
    }
}

}  // namespace

bool sameFieldValue(const CardField& field, const Card& a, const Card& b)
{
    const auto first = fieldBytes(field, a);
    const auto second = fieldBytes(field, b);
    if (field.kind == FieldKind::Text)
        return textOf(first) == textOf(second);
    return std::ranges::equal(first, second);
}

void copyField(const CardField& field, const Card& source, Card& target)
{
    std::memcpy(cardBytes(target).data() + field.offset, cardBytes(source).data() + field.offset,
                field.width);
}

std::vector<const CardField*> changedFields(const Card& from, const Card& to)
{
    std::vector<const CardField*> changed;
    for (const CardField& field : cardFields())
        if (!sameFieldValue(field, from, to))
            changed.push_back(&field);
    return changed;
}

CardMerge mergeCards(const Card& base, const Card& theirs, const Card& mine)
{
    CardMerge merge{theirs, {}};
    bool mineTaken = false;
    const CardField* date = nullptr;
    for (const CardField& field : cardFields()) {
        if (sameFieldValue(field, base, mine) || sameFieldValue(field, theirs, mine))
            continue;  // mine did not change it, or both changed it alike
        if (isChangeDate(field)) {
            date = &field;
        } else if (sameFieldValue(field, base, theirs)) {
            copyField(field, mine, merge.merged);
            mineTaken = true;
        } else {
            merge.conflicts.push_back(&field);
        }
    }
    mineTaken = mergeUncoveredBytes(base, mine, merge.merged) || mineTaken;
    if (date != nullptr)
        mergeChangeDate(*date, base, theirs, mine, mineTaken, merge);
    // The table's own order: the fields are the elements of one vector.
    std::sort(merge.conflicts.begin(), merge.conflicts.end(), std::less<>());
    return merge;
}

Card withMineInConflicts(const CardMerge& merge, const Card& mine)
{
    Card card = merge.merged;
    for (const CardField* field : merge.conflicts)
        copyField(*field, mine, card);
    if (!merge.conflicts.empty() && isCardUsed(card) && isCardUsed(mine))
        card.changedAt = laterChangeDate(card, mine);
    return card;
}

}  // namespace k5t
