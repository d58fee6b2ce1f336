#include "FirmwareGeneration.h"

#include <array>

namespace k5t {

namespace {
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

}  // namespace k5t
