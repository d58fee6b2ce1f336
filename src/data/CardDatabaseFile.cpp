/*
 * Moves the card table between memory and disk. Loading picks the named file or the older one
 * beside it, and readCardDatabase hands the open device to one of two readers, which fill the
 * caller's slots from index 0 and report how many came in whole. Saving sends the slots and the
 * template through a QSaveFile, which replaces the target at commit. Cards travel as raw memory,
 * so the layout of Card is the file format.
 */
#include "CardDatabaseFile.h"

#include "LegacyCard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <vector>

namespace k5t {

namespace {

constexpr qint64 kCardBytes = qint64{kCardSize};
constexpr qint64 kLegacyBytes = qint64{kLegacyCardSize};

// Reads until `count` bytes arrived or the device has no more; returns how many arrived.
qint64 readFully(QIODevice& in, char* data, qint64 count)
{
    qint64 done = 0;
    while (done < count) {
        const qint64 got = in.read(data + done, count - done);
        // Zero means the end and a negative count an error. Both just stop the loop, so the
        // readers report a device error as a ShortRead too.
        if (got <= 0)
            break;
        done += got;
    }
    return done;
}

// Changing the size or member order of Card changes what these bytes mean, and files already saved
// would be read wrongly.
char* rawBytes(std::span<Card> cards)
{
    return reinterpret_cast<char*>(cards.data());
}

const char* rawBytes(std::span<const Card> cards)
{
    return reinterpret_cast<const char*>(cards.data());
}

ReadOutcome readLegacyFormat(QIODevice& file, qint64 size, std::span<Card> cards)
{
    // The last record of an older file is not a card.
    const qint64 records = std::max<qint64>(size / kLegacyBytes - 1, 0);
    // A file of 4155 bytes has five records of 831, so four cards. An empty file gives -1, raised
    // to 0 above, and loads as zero cards.
    const auto count =
        static_cast<std::size_t>(std::min<qint64>(records, static_cast<qint64>(cards.size())));
    std::vector<std::uint8_t> buffer(count * kLegacyCardSize);
    const qint64 got =
        readFully(file, reinterpret_cast<char*>(buffer.data()), static_cast<qint64>(buffer.size()));
    // The division drops a record cut by the end of the file: 2000 bytes are two whole records,
    // and the other 338 are ignored.
    const auto whole = static_cast<std::size_t>(got / kLegacyBytes);
    for (std::size_t i = 0; i < whole; ++i) {
        const std::span<const std::uint8_t, kLegacyCardSize> record(
            buffer.data() + i * kLegacyCardSize, kLegacyCardSize);
        cards[i] = cardFromLegacyRecord(record, static_cast<std::uint32_t>(i));
    }
    return {whole == count ? LoadStatus::Loaded : LoadStatus::ShortRead, whole};
}

ReadOutcome readCurrentFormat(QIODevice& file, qint64 size, std::span<Card> cards,
                              Card& newCardTemplate)
{
    // The last record is the template: 2796 bytes are three records of 932, so two cards and then
    // the template.
    const qint64 records = (size - kCardBytes) / kCardBytes;
    const auto count =
        static_cast<std::size_t>(std::min<qint64>(records, static_cast<qint64>(cards.size())));
    const qint64 wanted = static_cast<qint64>(count) * kCardBytes;
    // The cards go straight into the caller's slots, so a short read can leave part of a card in
    // slot `whole`, which is then reset below.
    const qint64 got = readFully(file, rawBytes(cards.first(count)), wanted);
    if (got < wanted) {
        // A card cut by the end of the file is not half kept.
        const auto whole = static_cast<std::size_t>(got / kCardBytes);
        if (whole < count)
            cards[whole] = Card{};
        return {LoadStatus::ShortRead, whole};
    }
    // More than 9000 cards: the template is the record right after the 9000th.
    Card nextRecord{};
    // Read into a local first, so a cut template leaves the caller's one as it was while the cards
    // already read are kept.
    if (readFully(file, reinterpret_cast<char*>(&nextRecord), kCardBytes) != kCardBytes)
        return {LoadStatus::ShortRead, count};
    newCardTemplate = nextRecord;
    return {LoadStatus::Loaded, count};
}

bool isLegacySize(qint64 size)
{
    return size % kLegacyBytes == 0;
}

// A single record is enough: such a file holds a template and no cards.
bool isCurrentSize(qint64 size)
{
    return size >= kCardBytes && (size - kCardBytes) % kCardBytes == 0;
}

}  // namespace

// A bare file name has the path ".", and then the older name is returned bare as well; "data/base"
// gives the older name inside "data".
QString legacyDatabaseFileName(const QString& fileName)
{
    const QString legacyName = QStringLiteral("ProgInfo_10.K5T");
    const QString dir = QFileInfo(fileName).path();
    return dir == QLatin1String(".") ? legacyName : QDir(dir).filePath(legacyName);
}

ReadOutcome readCardDatabase(QIODevice& file, qint64 size, std::span<Card> cards,
                             Card& newCardTemplate)
{
    // The older format is tested first: any multiple of 831 bytes is an older file.
    if (isLegacySize(size))
        return readLegacyFormat(file, size, cards);
    // A full file of 8 388 932 bytes leaves 818 over when divided by 831, so it gets past the
    // first test.
    if (isCurrentSize(size))
        return readCurrentFormat(file, size, cards, newCardTemplate);
    return {LoadStatus::UnknownSize, 0};
}

LoadResult loadCardDatabase(const QString& fileName, std::span<Card> cards, Card& newCardTemplate)
{
    LoadResult result;
    if (QFileInfo::exists(fileName))
        result.usedFile = fileName;
    else if (const QString legacy = legacyDatabaseFileName(fileName); QFileInfo::exists(legacy))
        result.usedFile = legacy;
    else
        return result;

    QFile file(result.usedFile);
    // The older file stands in for a missing one, not for one that fails to open. usedFile is
    // already set, so the result names the file that failed.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        result.status = LoadStatus::CannotOpen;
        return result;
    }
    const ReadOutcome outcome = readCardDatabase(file, file.size(), cards, newCardTemplate);
    result.status = outcome.status;
    result.cardsRead = outcome.cardsRead;
    return result;
}

bool writeCardDatabase(QIODevice& out, std::span<const Card> cards, const Card& newCardTemplate)
{
    const qint64 slotBytes = static_cast<qint64>(cards.size_bytes());
    // This is the order readCurrentFormat expects. When the slots do not go out whole, the
    // template is not tried.
    return out.write(rawBytes(cards), slotBytes) == slotBytes
           && out.write(reinterpret_cast<const char*>(&newCardTemplate), kCardBytes) == kCardBytes;
}

bool saveCardDatabase(const QString& fileName, std::span<const Card> cards,
                      const Card& newCardTemplate, MessageSink& messages)
{
    // Asked before the commit, because afterwards the file exists either way.
    const bool existed = QFileInfo::exists(fileName);
    QSaveFile file(fileName);
    bool written = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)
                   && writeCardDatabase(file, cards, newCardTemplate);
    // The file holds SIM PINs, PUKs and access-point passwords: a new one is for its owner only.
    if (written && !existed)
        written = file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (written)
        written = file.commit();
    else
        file.cancelWriting();
    // A failed open, write, permission change or commit all end in this one message.
    if (!written)
        messages.showMessage(QStringLiteral("Ошибка"), QStringLiteral("Ошибка записи на диск"));
    return written;
}

}  // namespace k5t
