#include "DeviceImage.h"

#include "Crc16.h"
#include "FirmwareGeneration.h"

#include <algorithm>
#include <cstring>

namespace k5t {

namespace {

using Bytes = std::span<std::uint8_t>;

void put(Bytes image, std::size_t offset, const void* source, std::size_t width)
{
    std::memcpy(image.data() + offset, source, width);
}

// The oldest firmware keeps the fields after `loopType` closer together and has no partitions,
// no parameters-server port of its own and no key codes.
void moveFieldsForGeneration0(const Card& card, Bytes image)
{
    const std::uint8_t optionsLowByte = static_cast<std::uint8_t>(card.optionFlags & 0xFFU);
    put(image, 226, card.outputProfile.data(), 2);
    put(image, 228, &card.entryDelay, 1);
    put(image, 229, &optionsLowByte, 1);
    put(image, 230, &card.smsFlags, 1);
    put(image, 231, card.smsNumber1.data(), 12);
    put(image, 243, card.smsNumber2.data(), 12);
    put(image, 255, card.smsObjectName.data(), 11);
    put(image, 266, card.updateServerAddress.data(), 19);
    // Bytes 285..290 are the card's own bytes 285..290, already in place from the copy.
    put(image, 291, card.updateServerPort.data(), 6);
}

void writeCardNumber(const Card& card, Bytes image)
{
    const auto end = std::find(card.cardNumber.begin(), card.cardNumber.end(), '\0');
    const auto length = static_cast<std::size_t>(end - card.cardNumber.begin());
    std::fill_n(image.begin(), ImageOffset::CardNumberWidth, std::uint8_t{0});
    put(image, ImageOffset::CardNumber, card.cardNumber.data(),
        std::min(length, ImageOffset::CardNumberWidth));
}

void writeStamp(const QDateTime& now, Bytes image)
{
    const QDate date = now.date();
    const QTime time = now.time();
    image[12] = static_cast<std::uint8_t>(date.day());
    image[13] = static_cast<std::uint8_t>(date.month());
    // The device counts years from 2000 in one byte: the low byte of the year plus 48.
    image[14] = static_cast<std::uint8_t>(((date.year() & 0xFF) + 48) & 0xFF);
    image[15] = static_cast<std::uint8_t>(time.hour());
    image[16] = static_cast<std::uint8_t>(time.minute());
    image[17] = static_cast<std::uint8_t>(time.second());
}

void writeKeyCodes(const Card& card, Bytes image, std::size_t offset)
{
    for (std::size_t k = 0; k < kKeysPerCard; ++k)
        put(image, offset + 6 * k, card.keys[k].code.data(), 6);
}

}  // namespace

std::size_t encodeDeviceImage(const Card& card, std::span<std::uint8_t> out, std::uint16_t& crc,
                              int version, const QDateTime& now, QRandomGenerator& random)
{
    const std::size_t length = deviceImageLength(version);
    if (length == 0 || out.size() < kMaxImageLength)
        return 0;
    const Bytes image = out.first(length);
    std::copy_n(cardBytes(card).begin(), length, image.begin());
    if (version == generationNumber(FirmwareGeneration::Before20_10))
        moveFieldsForGeneration0(card, image);
    writeCardNumber(card, image);
    writeStamp(now, image);
    if (version == generationNumber(FirmwareGeneration::From20_10To20_13))
        writeKeyCodes(card, image, ImageOffset::KeyCodesV1);
    else if (version == generationNumber(FirmwareGeneration::From20_14))
        writeKeyCodes(card, image, ImageOffset::KeyCodesV2);
    // Two images of one card built in the same second still differ here.
    image[length - 4] = static_cast<std::uint8_t>(random.bounded(255));
    image[length - 3] = static_cast<std::uint8_t>(random.bounded(255));
    crc = crc16(image.first(length - 2));
    image[length - 2] = static_cast<std::uint8_t>(crc & 0xFF);
    image[length - 1] = static_cast<std::uint8_t>(crc >> 8);
    return length;
}

}  // namespace k5t
