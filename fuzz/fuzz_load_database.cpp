// Any bytes, with any claimed size, as a database file: a clear status, no crash, no overrun.
#include "data/CardDatabaseFile.h"

#include <QBuffer>

#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    // The first two bytes stretch the claimed size past the real one, to exercise short reads.
    const qint64 extra = (data[0] << 8 | data[1]) * 7;
    QByteArray content(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));
    QBuffer buffer(&content);
    buffer.open(QIODevice::ReadOnly);
    std::vector<k5t::Card> cards(4);
    k5t::Card newCardTemplate{};
    const auto outcome =
        k5t::readCardDatabase(buffer, content.size() + extra, cards, newCardTemplate);
    if (outcome.cardsRead > cards.size())
        __builtin_trap();
    return 0;
}
