/*
 * Compares the card with what the device holds, before a write to show what will change and after
 * it to find what differs, and words the results.
 */
#include "DeviceFindings.h"

#include "DeviceStepTexts.h"

namespace k5t {

DeviceFindings deviceFindings(const Card& card, const ReadBackRecord& record,
                              int firmwareGeneration, const QString& versionText)
{
    // The comparison goes by the generation number and the mismatch by the version text, so both
    // must come from one read.
    return DeviceFindings{deviceVersionLine(versionText),
                          compareWithDevice(card, DeviceRecord{record, firmwareGeneration}),
                          generationMismatch(card, versionText)};
}

QString changesHeading(std::size_t count)
{
    if (count == 0)
        return QStringLiteral("Запись ничего не изменит: УОО уже хранит эту карточку.");
    return QStringLiteral("Запись изменит полей: %1").arg(count);
}

QString changeLine(const FieldDifference& change)
{
    // One arg() call fills all three places in a single pass, so a "%2" inside a value stays as
    // text.
    return QStringLiteral("%1: %2 → %3")
        .arg(change.part->label, change.deviceText, change.cardText);
}

QString mismatchNotConfirmedReason()
{
    return QStringLiteral("версия прошивки карточки и УОО не совпадают, запись не подтверждена");
}

std::vector<FieldDifference> writeDifferences(const Card& card, const ReadBackRecord& record,
                                              int firmwareGeneration)
{
    return compareWithDevice(card, DeviceRecord{record, firmwareGeneration});
}

}  // namespace k5t
