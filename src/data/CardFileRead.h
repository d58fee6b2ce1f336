#pragma once

#include "Card.h"
#include "CardDatabaseFile.h"
#include "CardTable.h"

#include <QString>

#include <functional>
#include <future>
#include <vector>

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

// Hands a job to another thread: start-up gives its own, which has threads running already.
using RunElsewhere = std::function<void(std::function<void()> job)>;

// A read of a card file on another thread, so that the file is read while the program does
// something else (start-up makes its windows meanwhile). Taking the contents waits for the read to
// end. Without `runElsewhere` the read has a thread of its own, and a read never taken is waited
// for on destruction, so no thread outlives it; a job handed elsewhere holds nothing of this
// object, and one dropped unrun is read when taken.
class CardFileReadAhead {
public:
    explicit CardFileReadAhead(const QString& fileName, const RunElsewhere& runElsewhere = {});

    // Whether this is the read of `fileName`, as a relative name resolves now.
    [[nodiscard]] bool reads(const QString& fileName) const;
    [[nodiscard]] CardFileContents take();

private:
    QString m_fileName;
    QString m_absolutePath;
    std::future<CardFileContents> m_contents;
};

}  // namespace k5t
