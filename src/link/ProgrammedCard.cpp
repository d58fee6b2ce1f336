#include "ProgrammedCard.h"

#include "data/CardDatabase.h"

namespace k5t {

bool recordProgrammedCard(CardDatabase& database, int slot, std::uint16_t imageCrc,
                          const QDateTime& now, MessageSink& sink,
                          const std::function<void()>& announce)
{
    database.stamp(slot, imageCrc, now);
    // Other installers watch a shared base live, and the announcement waits for the installer's
    // OK: there the stamp is written first, so that nobody sees the device as unprogrammed, nor
    // loses the stamp to a program ended while the message is open.
    if (database.storage()) {
        const bool saved = database.save(sink);
        if (announce)
            announce();
        return saved;
    }
    if (announce)
        announce();
    return database.save(sink);
}

}  // namespace k5t
