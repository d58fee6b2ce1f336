#include "GenerationMismatch.h"

#include "data/CardFields.h"
#include "data/FirmwareGeneration.h"

#include <algorithm>

namespace k5t {

namespace {

bool carries(const FieldPart& part, int generation)
{
    return part.kind != PartKind::Generation && part.recordOffset >= 0
           && generation >= part.firstGeneration;
}

// A part left at zero (an empty text, a number or list never set, a flag off, a free key or a
// date never set) holds nothing that a write could lose or fail to deliver. Numbers and flags
// compare as their digits, the rest as their bytes.
bool usedBy(const FieldPart& part, const Card& card)
{
    const QByteArray raw = partValue(part, card).raw;
    return !raw.isEmpty() && raw != "0"
           && std::any_of(raw.begin(), raw.end(), [](char byte) { return byte != 0; });
}

// Parts `from` carries and `to` does not, by caption, each once; with a card, only those it uses.
QStringList carriedOnlyBy(int from, int to, const Card* card = nullptr)
{
    QStringList captions;
    for (const FieldPart* part : cardFieldParts()) {
        if (carries(*part, from) && !carries(*part, to) && !captions.contains(part->label)
            && (card == nullptr || usedBy(*part, *card)))
            captions << part->label;
    }
    return captions;
}

}  // namespace

std::optional<GenerationMismatch> generationMismatch(int cardGeneration,
                                                     const QString& deviceVersion)
{
    const std::optional<int> device = generationOfVersionText(deviceVersion);
    if (!device || *device == cardGeneration)
        return std::nullopt;
    return GenerationMismatch{cardGeneration, *device, deviceVersion,
                              carriedOnlyBy(cardGeneration, *device),
                              carriedOnlyBy(*device, cardGeneration)};
}

std::optional<GenerationMismatch> generationMismatch(const Card& card, const QString& deviceVersion)
{
    std::optional<GenerationMismatch> mismatch =
        generationMismatch(card.firmwareVersion, deviceVersion);
    if (mismatch) {
        mismatch->notReceived =
            carriedOnlyBy(card.firmwareVersion, mismatch->deviceGeneration, &card);
        mismatch->lost = carriedOnlyBy(mismatch->deviceGeneration, card.firmwareVersion, &card);
    }
    return mismatch;
}

QString GenerationMismatch::warning() const
{
    QString text =
        QStringLiteral("Карточка составлена для прошивки «%1», а УОО сообщает версию %2 («%3»).")
            .arg(firmwareGenerationText(cardGeneration), deviceVersion,
                 firmwareGenerationText(deviceGeneration));
    if (!notReceived.isEmpty())
        text += QStringLiteral("\nУОО не получит: %1.").arg(notReceived.join(QStringLiteral(", ")));
    if (!lost.isEmpty())
        text += QStringLiteral("\nУОО потеряет: %1.").arg(lost.join(QStringLiteral(", ")));
    text += QStringLiteral("\nПодтвердите запись или смените версию прошивки в карточке.");
    return text;
}

}  // namespace k5t
