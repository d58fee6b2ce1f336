#pragma once

#include "GenerationMismatch.h"
#include "data/Card.h"
#include "data/ReadBack.h"
#include "records/CardComparison.h"

#include <QString>

#include <optional>
#include <vector>

namespace k5t {

// What the device step learns from the device read before the write: its version, what the write
// will change on it, and whether its firmware is of the card's generation.
struct DeviceFindings {
    QString versionLine;
    std::vector<FieldDifference> changes;  // the device's value → the card's
    std::optional<GenerationMismatch> mismatch;
};

[[nodiscard]] DeviceFindings deviceFindings(const Card& card, const ReadBackRecord& record,
                                            int firmwareGeneration, const QString& versionText);

// "Запись изменит полей: 3", or that it changes nothing.
[[nodiscard]] QString changesHeading(std::size_t count);
// "Код УОО: 4711 → 4712"
[[nodiscard]] QString changeLine(const FieldDifference& change);
// Why the device step failed when the installer did not confirm a generation mismatch.
[[nodiscard]] QString mismatchNotConfirmedReason();
// The read-back after the write against the card, field by field; empty when they agree.
[[nodiscard]] std::vector<FieldDifference> writeDifferences(const Card& card,
                                                            const ReadBackRecord& record,
                                                            int firmwareGeneration);

}  // namespace k5t
