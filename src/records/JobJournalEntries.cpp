/*
 * Builds journal entries for finished jobs. Both kinds begin with startedEntry(), which fills in
 * what the job's end tells; a programming then takes its fields from the card, a reading from the
 * decoded record and the matching card. The image identifier is computed from the image in the
 * first case and read out of the record in the second.
 */
#include "JobJournalEntries.h"

#include "ProgrammingJournal.h"
#include "data/Crc16.h"
#include "data/DeviceImage.h"
#include "data/Text1251.h"

#include <cstring>

namespace k5t {

namespace {

constexpr std::size_t kRecordDeviceCode = offsetof(Card, deviceCode);
constexpr std::size_t kRecordCrc = kReadBackRecordSize - 2;

QByteArray bytesOf(std::span<const std::uint8_t> bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

// Pads to four digits: 0xA3 becomes "00A3".
QString hex16(unsigned value)
{
    return QString::number(value, 16).rightJustified(4, QLatin1Char('0')).toUpper();
}

JournalEntry startedEntry(const JobEnd& end, JournalOperation operation)
{
    JournalEntry entry;
    stampEntryTime(entry, end.localNow);
    entry.operation = operation;
    entry.outcome = end.outcome;
    entry.reason = end.reason;
    entry.cable = end.cable;
    return entry;
}

}  // namespace

std::uint32_t recordDeviceCode(const ReadBackRecord& record)
{
    std::uint32_t code = 0;
    // The record is a plain byte array, so the code is copied out rather than read through a cast
    // pointer, which might be misaligned.
    std::memcpy(&code, record.data() + kRecordDeviceCode, sizeof code);
    return code;
}

QString recordCardNumber(const ReadBackRecord& record)
{
    return fieldText(std::span<const char>(reinterpret_cast<const char*>(record.data()),
                                           ImageOffset::CardNumberWidth));
}

QString recordImageId(const ReadBackRecord& record)
{
    // The low byte comes first: 0x34, 0x12 reads as "1234".
    return hex16(unsigned(record[kRecordCrc]) | unsigned(record[kRecordCrc + 1]) << 8);
}

JournalEntry programmingEntry(const JobEnd& end, const Card& card, int row,
                              std::span<const std::uint8_t> image)
{
    JournalEntry entry = startedEntry(end, JournalOperation::Programming);
    entry.row = row;
    entry.cardNumber = fieldText(card.cardNumber);
    // The optional would bind a reference to the packed, unaligned field: it gets a copy.
    entry.deviceCode = std::uint32_t{card.deviceCode};
    entry.objectName = fieldText(card.objectName);
    entry.image = bytesOf(image);
    // The last two bytes are left out of the sum. A shorter image gets no identifier; without the
    // test the unsigned subtraction would wrap.
    if (image.size() >= 2)
        entry.imageId = hex16(crc16(image.first(image.size() - 2)));
    return entry;
}

// The received bytes are kept whatever the outcome. With no decoded record the device code, card
// number and identifier stay unset, and `row` is ignored when there is no card.
JournalEntry readingEntry(const JobEnd& end, std::span<const std::uint8_t> received,
                          const QString& versionText, const ReadBackRecord* decoded, int row,
                          const Card* card)
{
    JournalEntry entry = startedEntry(end, JournalOperation::Reading);
    entry.image = bytesOf(received);
    // "Н/Д" is how the window says the device told none.
    if (end.outcome == JournalOutcome::Ok && versionText != QStringLiteral("Н/Д"))
        entry.firmwareVersion = versionText;
    if (decoded) {
        entry.deviceCode = recordDeviceCode(*decoded);
        entry.cardNumber = recordCardNumber(*decoded);
        entry.imageId = recordImageId(*decoded);
    }
    if (card) {
        entry.row = row;
        entry.objectName = fieldText(card->objectName);
    }
    return entry;
}

}  // namespace k5t
