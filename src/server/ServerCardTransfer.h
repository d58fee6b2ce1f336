#pragma once

#include "data/Card.h"

#include <span>

// A whole card base moved between a card file and a server, slot for slot and byte for byte, so
// that a file exported from an imported one is the same file.
namespace k5t {

class ServerConnection;

// Into a base that holds no card yet (every slot at revision 0): each slot that is not all zero,
// and the template, in one transaction. Each card imported becomes its slot's revision 1, saved by
// the importing role. False with connection.problem() saying why; nothing is imported then.
bool importCards(ServerConnection& connection, std::span<const Card> cards,
                 const Card& newCardTemplate);

// Every slot and the template as the server holds them now.
bool exportCards(ServerConnection& connection, std::span<Card> cards, Card& newCardTemplate);

}  // namespace k5t
