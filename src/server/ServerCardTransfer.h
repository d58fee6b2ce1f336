#pragma once

#include "data/Card.h"

#include <span>
#include <vector>

// A whole card base moved between a card file and a server, slot for slot and byte for byte, so
// that a file exported from an imported one is the same file.
namespace k5t {

class ServerConnection;

// Into a base that holds no card yet (every slot at revision 0): each slot that is not all zero,
// and the template, in one transaction. Each card imported becomes its slot's revision 1, saved by
// the importing role; cards that share a device code are kept as they are. False with
// connection.problem() saying why; nothing is imported then.
bool importCards(ServerConnection& connection, std::span<const Card> cards,
                 const Card& newCardTemplate);

// Used cards that share a device code, which the server would refuse to save anew: the base keeps
// them as imported, and the installers are told to give each its own code.
struct SharedDeviceCode {
    std::uint32_t deviceCode = 0;
    std::vector<int> sharingSlots;
};
[[nodiscard]] std::vector<SharedDeviceCode> sharedDeviceCodes(std::span<const Card> cards);

// Every slot and the template as the server holds them now.
bool exportCards(ServerConnection& connection, std::span<Card> cards, Card& newCardTemplate);

}  // namespace k5t
