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
    QRandomGenerator random(1);
    const std::size_t length = encodeDeviceImage(
        card, image, crc, generation, QDateTime(QDate(2024, 1, 1), QTime(12, 0)), random);
    return QByteArray(reinterpret_cast<const char*>(image.data()), static_cast<qsizetype>(length));
}

}  // namespace k5t
