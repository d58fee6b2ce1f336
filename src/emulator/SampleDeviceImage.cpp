/*
 * Builds a starting image by encoding a small fixed card, and supplies a version triple to go with
 * each generation.
 */
#include "SampleDeviceImage.h"

#include "data/Card.h"
#include "data/DeviceImage.h"
#include "data/Text1251.h"

namespace k5t {

QByteArray sampleDeviceImage(int generation)
{
    Card card;
    card.deviceCode = 1;
    setFieldText(card.cardNumber, QStringLiteral("0001"));
    card.firmwareVersion = static_cast<std::uint8_t>(generation);
    ImageBuffer image{};
    std::uint16_t crc = 0;
    // The fixed seed, like the fixed date below, keeps the image identical between runs.
    QRandomGenerator random(1);
    const std::size_t length = encodeDeviceImage(
        card, image, crc, generation, QDateTime(QDate(2024, 1, 1), QTime(12, 0)), random);
    return QByteArray(reinterpret_cast<const char*>(image.data()), static_cast<qsizetype>(length));
}

std::array<std::uint8_t, 3> sampleFirmwareVersion(int generation)
{
    switch (generation) {
    case 0: return {20, 8, 0};
    case 1: return {20, 12, 0};
    // Generations other than 0 and 1 land here, unknown ones included.
    default: return {20, 14, 0};
    }
}

}  // namespace k5t
