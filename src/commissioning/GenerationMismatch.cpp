#include "GenerationMismatch.h"

#include "data/CardFields.h"
#include "data/FirmwareGeneration.h"

namespace k5t {

namespace {

bool carries(const FieldPart& part, int generation)
{
    return part.kind != PartKind::Generation && part.recordOffset >= 0
           && generation >= part.firstGeneration;
}

// Parts `from` carries and `to` does not, by caption, each once.
QStringList carriedOnlyBy(int from, int to)
{
    QStringList captions;
    for (const FieldPart* part : cardFieldParts()) {
        if (carries(*part, from) && !carries(*part, to) && !captions.contains(part->label))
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
