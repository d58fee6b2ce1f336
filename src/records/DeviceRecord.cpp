#include "DeviceRecord.h"

#include "data/DeviceImage.h"
#include "data/FirmwareGeneration.h"

#include <algorithm>
#include <vector>

namespace k5t {

namespace {

struct Move {
    std::size_t from;  // in the record
    std::size_t to;    // in the image
    std::size_t width;
};

// The read-back decoding run backwards: where each byte of an older image went in the record.
// clang-format off
constexpr Move kGeneration1[] = {{0, 0, 302}, {347, 302, 36}, {383, 338, 2}, {385, 340, 2}};
constexpr Move kGeneration0[] = {
    {0, 0, 226}, {228, 226, 2}, {230, 228, 1}, {231, 229, 1}, {235, 230, 1}, {236, 231, 12},
    {248, 243, 12}, {260, 255, 11}, {271, 266, 25}, {296, 291, 6}, {383, 297, 2}, {385, 299, 2}};
// clang-format on

std::vector<std::uint8_t> imageOfRecord(const ReadBackRecord& record, int generation)
{
    std::vector<std::uint8_t> image(deviceImageLength(generation));
    const std::span<const Move> moves =
        generation == generationNumber(FirmwareGeneration::From20_10To20_13)
            ? std::span<const Move>(kGeneration1)
            : std::span<const Move>(kGeneration0);
    for (const Move& move : moves)
        std::copy_n(record.begin() + std::ptrdiff_t(move.from), move.width,
                    image.begin() + std::ptrdiff_t(move.to));
    return image;
}

std::optional<DeviceRecord> decodeImage(std::span<const std::uint8_t> image)
{
    DeviceRecord decoded;
    if (!imageCrcMatches(image) || !decodeReadBack(image, decoded.record, decoded.generation))
        return std::nullopt;
    return decoded;
}

// A saved record of an older device: its CRC checks only over the image it came from, and that
// image must decode into exactly this record.
std::optional<DeviceRecord> olderDeviceRecord(std::span<const std::uint8_t> bytes)
{
    ReadBackRecord record{};
    std::copy(bytes.begin(), bytes.end(), record.begin());
    for (const int generation : {1, 0}) {
        const std::vector<std::uint8_t> image = imageOfRecord(record, generation);
        const auto decoded = decodeImage(image);
        if (decoded && decoded->record == record)
            return decoded;
    }
    return std::nullopt;
}

}  // namespace

std::optional<DeviceRecord> deviceRecordOf(const QByteArray& bytes)
{
    const std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                             std::size_t(bytes.size()));
    if (auto decoded = decodeImage(data))
        return decoded;
    if (data.size() == kReadBackRecordSize)
        return olderDeviceRecord(data);
    return std::nullopt;
}

}  // namespace k5t
