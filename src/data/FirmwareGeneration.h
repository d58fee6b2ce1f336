#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace k5t {

// The three firmware generations a card can be written for; the value is the card's
// `firmwareVersion`, the item of the editor's version list, and selects the device image layout.
enum class FirmwareGeneration : std::uint8_t {
    Before20_10 = 0,       // "до 20.10"
    From20_10To20_13 = 1,  // "20.10 - 20.13": the only one with partitions and a key table
    From20_14 = 2,         // "20.14 и выше": the only one with a reserve console
};

inline constexpr int kFirmwareGenerationCount = 3;
inline constexpr FirmwareGeneration kNewestGeneration = FirmwareGeneration::From20_14;

[[nodiscard]] constexpr int generationNumber(FirmwareGeneration generation)
{
    return static_cast<int>(generation);
}

[[nodiscard]] constexpr bool hasPartitions(int generation)
{
    return generation == generationNumber(FirmwareGeneration::From20_10To20_13);
}

[[nodiscard]] constexpr bool hasReserveConsole(int generation)
{
    return generation == generationNumber(FirmwareGeneration::From20_14);
}

[[nodiscard]] QString firmwareGenerationText(int generation);
[[nodiscard]] std::size_t deviceImageLength(int generation);  // 0 for an unknown generation
[[nodiscard]] std::optional<int> generationOfImageLength(std::size_t length);
// The generation a device's version text ("20.12.3") implies: below 20.10 the oldest, 20.10 to
// 20.13 the one with partitions, 20.14 and above the newest. Nothing for a text that is no
// version, such as "Н/Д" from a device that did not tell.
[[nodiscard]] std::optional<int> generationOfVersionText(const QString& versionText);

}  // namespace k5t
