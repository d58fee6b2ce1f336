#include "ProgrammedCard.h"

#include "ProgrammingJob.h"
#include "data/CardDatabase.h"

namespace k5t {

bool recordProgrammedCard(CardDatabase& database, int slot, std::uint16_t imageCrc,
                          const QDateTime& now, MessageSink& sink,
                          const std::function<void()>& announce)
{
    stampProgrammedCard(database.cards.at(static_cast<std::size_t>(slot)), imageCrc, now);
    if (announce)
        announce();
    return database.save(sink);
}

}  // namespace k5t
