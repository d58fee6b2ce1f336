// Any bytes as the outbox file of programmings' stamps waiting for the server: read without a
// crash, and only whole stamps of real slots taken.
#include "data/CardDatabaseFile.h"
#include "server/ServerCardOutboxFile.h"

#include <QByteArray>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const k5t::WaitingStamp& stamp : k5t::readOutboxStamps(bytes))
        if (stamp.slot < 0 || stamp.slot >= k5t::kSlotCount)
            __builtin_trap();
    return 0;
}
