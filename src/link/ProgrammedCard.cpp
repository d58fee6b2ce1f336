#include "ProgrammedCard.h"

#include "data/CardDatabase.h"

namespace k5t {

bool recordProgrammedCard(CardDatabase& database, int slot, std::uint16_t imageCrc,
                          const QDateTime& now, MessageSink& sink,
                          const std::function<void()>& announce)
{
    database.stamp(slot, imageCrc, now);
    if (announce)
        announce();
    return database.save(sink);
}

}  // namespace k5t
