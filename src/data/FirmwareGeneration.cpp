/*
 * Turns a generation number into its display text and image length, and finds the generation from
 * an image length or a dotted version text. A number outside 0..2 gives an empty text or length 0,
 * and a length or text that does not fit gives nullopt.
 */
#include "FirmwareGeneration.h"

#include <QStringList>

#include <array>

namespace k5t {

namespace {
// Indexed by generation number, so the order must follow the enum; the lengths must stay distinct
// for the reverse lookup to work.
constexpr std::array<std::size_t, kFirmwareGenerationCount> kImageLengths{301, 342, 387};
}

QString firmwareGenerationText(int generation)
{
    if (generation < 0 || generation >= kFirmwareGenerationCount)
        return {};
    switch (static_cast<FirmwareGeneration>(generation)) {
    case FirmwareGeneration::Before20_10: return QStringLiteral("до 20.10");
    case FirmwareGeneration::From20_10To20_13: return QStringLiteral("20.10 - 20.13");
    case FirmwareGeneration::From20_14: return QStringLiteral("20.14 и выше");
    }
    return {};
}

std::size_t deviceImageLength(int generation)
{
    if (generation < 0 || generation >= kFirmwareGenerationCount)
        return 0;
    return kImageLengths[static_cast<std::size_t>(generation)];
}

std::optional<int> generationOfImageLength(std::size_t length)
{
    for (int generation = 0; generation < kFirmwareGenerationCount; ++generation) {
        if (kImageLengths[static_cast<std::size_t>(generation)] == length)
            return generation;
    }
    return std::nullopt;
}

std::optional<int> generationOfVersionText(const QString& versionText)
{
    const QStringList numbers = versionText.split(QLatin1Char('.'));
    // Three parts are required but only two are parsed: "20.12.x" passes, "20.12" does not.
    if (numbers.size() != 3)
        return std::nullopt;
    std::array<uint, 2> majorMinor{};
    for (std::size_t i = 0; i < majorMinor.size(); ++i) {
        bool ok = false;
        majorMinor[i] = numbers[static_cast<qsizetype>(i)].toUInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    const auto atLeast = [&](uint major, uint minor) {
        return majorMinor[0] > major || (majorMinor[0] == major && majorMinor[1] >= minor);
    };
    // Tested newest first, because 20.15 would also pass the 20.10 test.
    if (atLeast(20, 14))
        return generationNumber(FirmwareGeneration::From20_14);
    if (atLeast(20, 10))
        return generationNumber(FirmwareGeneration::From20_10To20_13);
    return generationNumber(FirmwareGeneration::Before20_10);
}

}  // namespace k5t
