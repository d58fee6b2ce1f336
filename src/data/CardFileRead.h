#pragma once

#include "Card.h"
#include "CardDatabaseFile.h"
#include "CardTable.h"

#include <QString>

#include <future>

namespace k5t {

// A database file's cards read into fresh slots, so that whatever the file does not fill is empty
// without a byte of it written, with what the read came to.
struct CardFileContents {
    CardTable table;
    Card newCardTemplate{};
    LoadResult result;
};

// Reads `fileName`, or the older file beside it when it is missing.
[[nodiscard]] CardFileContents readCardFile(const QString& fileName);

// A read of a card file on a thread of its own, so that the file is read while the program does
// something else (start-up makes its windows meanwhile). Taking the contents waits for the read to
// end; a read never taken is waited for on destruction, so no thread outlives it.
class CardFileReadAhead {
public:
    explicit CardFileReadAhead(const QString& fileName);

    // Whether this is the read of `fileName`, as a relative name resolves now.
    [[nodiscard]] bool reads(const QString& fileName) const;
    [[nodiscard]] CardFileContents take();

private:
    QString m_absolutePath;
    std::future<CardFileContents> m_contents;
};

}  // namespace k5t
