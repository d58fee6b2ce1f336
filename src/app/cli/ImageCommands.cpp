/*
 * Encodes a stored card into a device image file, and checks and decodes such a file the other
 * way. Encoding goes from the card through a fixed buffer to the file, followed by a line with
 * length and CRC. Decoding reads the file, tests its CRC, fills a record and writes that out if
 * asked. Both report bad data or a failed file as a message and ExitFailure, while wrong arguments
 * throw UsageError.
 */
#include "ImageCommands.h"

#include "CliOutput.h"
#include "data/Crc16.h"
#include "data/DeviceImage.h"
#include "data/ReadBack.h"

#include <QDateTime>
#include <QFile>
#include <QRandomGenerator>
#include <QSaveFile>

namespace k5t::cli {

namespace {

// No image is longer than this; a bigger file is bad data and is not read whole.
constexpr qint64 kLargestPlausibleImage = 4096;

const QString kBadDataText = QStringLiteral("Получены неверные данные от УОО.");

// An option that is missing and one given with an empty value are refused alike. imageCommand()
// calls this first, so no card is looked up without a place to write.
QString requiredOutPath(const CliContext& context)
{
    const QString path = context.parser.value(QStringLiteral("out"));
    if (path.isEmpty())
        throw UsageError{QStringLiteral("Укажите файл для записи: --out ФАЙЛ.")};
    return path;
}

bool writeWholeFile(const QString& path, QByteArrayView bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes.data(), bytes.size()) != bytes.size()
        || !file.commit()) {
        printError(QStringLiteral("Не удалось записать файл %1: %2").arg(path, file.errorString()));
        return false;
    }
    return true;
}

// Nothing is returned only when the file cannot be opened, and the error is then already printed;
// an oversized file still returns bytes, so that it meets the bad data message in decodeCommand().
std::optional<QByteArray> readImageFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        printError(QStringLiteral("Не удалось открыть файл %1: %2").arg(path, file.errorString()));
        return std::nullopt;
    }
    if (file.size() > kLargestPlausibleImage)
        return QByteArray(1, '\0');  // certainly not an image; decoded as bad data below
    return file.readAll();
}

}  // namespace

int imageCommand(CliContext& context)
{
    if (context.arguments.size() != 1)
        throw UsageError{QStringLiteral("Укажите номер строки: image СТРОКА --out ФАЙЛ.")};
    const QString outPath = requiredOutPath(context);
    const Card* card = context.cardInRow(context.arguments.at(0));
    if (!card)
        return ExitFailure;

    ImageBuffer image{};
    std::uint16_t crc = 0;
    // The current time and a generator seeded from it both go into the encoding, so do not count
    // on two runs giving the same bytes for one card.
    QRandomGenerator random(static_cast<quint32>(QDateTime::currentMSecsSinceEpoch()));
    const std::size_t length = encodeDeviceImage(*card, image, crc, card->firmwareVersion,
                                                 QDateTime::currentDateTime(), random);
    if (length == 0) {
        printError(QStringLiteral("У карточки неизвестная версия прошивки: %1.")
                       .arg(card->firmwareVersion));
        return ExitFailure;
    }
    // Only the encoded length is written, not the whole buffer; a length of 0 has been turned away
    // above.
    if (!writeWholeFile(outPath, QByteArrayView(image.data(), static_cast<qsizetype>(length))))
        return ExitFailure;
    // The CRC is padded to four digits before it is upper-cased: 0xA3 becomes "a3", then "00a3",
    // then "00A3".
    printLine(QStringLiteral("length %1 crc %2")
                  .arg(length)
                  .arg(QString::number(crc, 16).rightJustified(4, QLatin1Char('0')).toUpper()));
    return ExitOk;
}

int decodeCommand(CliContext& context)
{
    if (context.arguments.size() != 1)
        throw UsageError{QStringLiteral("Укажите файл образа: decode ФАЙЛ [--out ЗАПИСЬ].")};
    const auto bytes = readImageFile(context.arguments.at(0));
    if (!bytes)
        return ExitFailure;

    const std::span<const std::uint8_t> received(
        reinterpret_cast<const std::uint8_t*>(bytes->constData()),
        static_cast<std::size_t>(bytes->size()));
    ReadBackRecord record{};
    int generation = kInitialReadBackGeneration;
    // The CRC is tested first, so decodeReadBack() only sees bytes whose checksum matches. It
    // takes the generation by reference, and the value it leaves there is the one printed.
    if (!imageCrcMatches(received) || !decodeReadBack(received, record, generation)) {
        printError(kBadDataText);
        return ExitFailure;
    }
    printLine(QStringLiteral("generation %1").arg(generation));
    if (context.parser.isSet(QStringLiteral("out"))
        && !writeWholeFile(requiredOutPath(context),
                           QByteArrayView(record.data(), static_cast<qsizetype>(record.size()))))
        return ExitFailure;
    return ExitOk;
}

}  // namespace k5t::cli
