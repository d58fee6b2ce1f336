#pragma once

#include <QDateTime>

#include <cstdint>
#include <functional>

namespace k5t {

class CardDatabase;
class MessageSink;

// What a programming that reached the device leaves behind, in the window and in k5t-cli alike:
// the card in `slot` is stamped (when, the previous identifier, the image's CRC as the new one),
// `announce` tells the user while the stamp already shows, and the database is written (a shared
// base before the announcement, a file after it). False when the write failed; `sink` has said
// why.
bool recordProgrammedCard(CardDatabase& database, int slot, std::uint16_t imageCrc,
                          const QDateTime& now, MessageSink& sink,
                          const std::function<void()>& announce = {});

}  // namespace k5t
