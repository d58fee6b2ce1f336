#pragma once

#include "data/Card.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace k5t {

// A card written for one firmware generation into a device that runs another: the image has the
// card's layout, so the device reads some fields where others lie. Which fields of the card the
// device will not receive, and which of its own it will lose.
struct GenerationMismatch {
    int cardGeneration = 0;
    int deviceGeneration = 0;
    QString deviceVersion;
    QStringList notReceived;  // the editor's captions
    QStringList lost;

    // The warning the installer confirms, or answers by switching the card's generation.
    [[nodiscard]] QString warning() const;
};

// Nothing when the device's version text implies the card's generation, or tells none ("Н/Д").
[[nodiscard]] std::optional<GenerationMismatch> generationMismatch(int cardGeneration,
                                                                   const QString& deviceVersion);
// The same for one card: only the fields it uses are named, as one it leaves empty loses nothing
// and misses nothing either way.
[[nodiscard]] std::optional<GenerationMismatch> generationMismatch(const Card& card,
                                                                   const QString& deviceVersion);

}  // namespace k5t
