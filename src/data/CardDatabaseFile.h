#pragma once

#include "Card.h"
#include "MessageSink.h"

#include <QString>

#include <span>

class QIODevice;

// The database file: 9000 raw cards and the new-card template, 8 388 932 bytes, no header. An older
// file of 831-byte records is read when the current one is missing. The size alone says which
// format a file is in.
namespace k5t {

inline constexpr int kSlotCount = 9000;
inline constexpr qint64 kDatabaseFileSize = (kSlotCount + 1) * qint64{kCardSize};

enum class LoadStatus {
    Loaded,       // read to the end of what the file promises
    NoFile,       // neither the file nor the older one exists: an empty database
    CannotOpen,   // exists but could not be opened for reading
    UnknownSize,  // the size fits neither format; nothing was read
    ShortRead,    // the file ended early; the cards before the break were kept
};

struct LoadResult {
    LoadStatus status = LoadStatus::NoFile;
    QString usedFile;           // the file that was read (or tried), empty for NoFile
    std::size_t cardsRead = 0;  // slots [0, cardsRead) were filled from the file

    [[nodiscard]] bool ok() const { return status == LoadStatus::Loaded; }
    // The file exists and holds something we could not read: it must not be overwritten.
    [[nodiscard]] bool fileUnreadable() const
    {
        return status != LoadStatus::Loaded && status != LoadStatus::NoFile;
    }
};

// Reads `fileName`, or the older file beside it when it is missing. Slots not read stay as they
// were (the caller starts from zero); the template is read from the current format only.
[[nodiscard]] LoadResult loadCardDatabase(const QString& fileName, std::span<Card> cards,
                                          Card& newCardTemplate);

struct ReadOutcome {
    LoadStatus status = LoadStatus::Loaded;
    std::size_t cardsRead = 0;
};

// Reads a file of `size` bytes that is already open, deciding the format by the size.
[[nodiscard]] ReadOutcome readCardDatabase(QIODevice& file, qint64 size, std::span<Card> cards,
                                           Card& newCardTemplate);

// Writes every slot and then the template; false when any byte did not go out.
[[nodiscard]] bool writeCardDatabase(QIODevice& out, std::span<const Card> cards,
                                     const Card& newCardTemplate);

// Replaces the file whole and atomically: the old file stays intact unless every byte of the new
// one was written and flushed. On failure tells `messages` "Ошибка записи на диск".
bool saveCardDatabase(const QString& fileName, std::span<const Card> cards,
                      const Card& newCardTemplate, MessageSink& messages);

[[nodiscard]] QString legacyDatabaseFileName(const QString& fileName);

}  // namespace k5t
