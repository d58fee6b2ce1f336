/*
 * Lists where two cards, or a card and a device's record, differ by walking the shared field
 * table. Each part's raw value decides whether it differs, while its text is what the result
 * shows.
 */
#include "CardComparison.h"

#include "data/FirmwareGeneration.h"

#include <algorithm>

namespace k5t {

std::vector<FieldDifference> compareWithDevice(const Card& card, const DeviceRecord& device)
{
    // A part the card's own generation does not write cannot be told apart on the device.
    const int cardGeneration =
        card.firmwareVersion < kFirmwareGenerationCount ? card.firmwareVersion : 2;
    // The lower generation limits the comparison: card 0 against device 2 gives 0, and an
    // out-of-range card version counts as 2.
    const int common = std::min(cardGeneration, device.generation);
    std::vector<FieldDifference> differences;
    for (const FieldPart* part : cardFieldParts()) {
        const auto inDevice = partValue(
            *part, device.record, part->kind == PartKind::Generation ? device.generation : common);
        // No value means the part is absent at this generation, which is not a difference.
        if (!inDevice)
            continue;
        const FieldValue inCard = partValue(*part, card);
        if (inCard.raw != inDevice->raw)
            differences.push_back({part, inCard.text, inDevice->text});
    }
    return differences;
}

std::vector<FieldDifference> compareVersions(const Card& older, const Card& newer)
{
    std::vector<FieldDifference> differences;
    for (const FieldPart* part : cardFieldParts()) {
        const FieldValue before = partValue(*part, older);
        const FieldValue after = partValue(*part, newer);
        if (before.raw != after.raw)
            differences.push_back({part, before.text, after.text});
    }
    return differences;
}

}  // namespace k5t
