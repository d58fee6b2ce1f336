#pragma once

#include <QDateTime>

#include <cstdint>
#include <functional>

namespace k5t {

class CardDatabase;
class MessageSink;
struct CardAtRevision;

enum class ProgrammedCardRecord {
    Saved,        // stamped and written
    NotSaved,     // stamped in memory, but the write failed; the sink has said why
    CardChanged,  // the card changed since it was taken; no stamp, and the user is told
};

// What a programming that reached the device leaves behind, in the window and in k5t-cli alike:
// the card in `slot` is stamped (when, the previous identifier, the image's CRC as the new one),
// `announce` tells the user while the stamp already shows, and the database is written (a shared
// base before the announcement, a file after it). The stamp goes onto `programmed`, the revision
// the device got, and onto no other.
ProgrammedCardRecord recordProgrammedCard(CardDatabase& database, int slot,
                                          const CardAtRevision& programmed, std::uint16_t imageCrc,
                                          const QDateTime& now, MessageSink& sink,
                                          const std::function<void()>& announce = {});

}  // namespace k5t
