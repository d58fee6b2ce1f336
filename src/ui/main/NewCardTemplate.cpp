/*
 * Copies the leading bytes of a card, up to reservePort2, into a fresh one, then blanks the fields
 * within them that a new card must not share.
 */
#include "NewCardTemplate.h"

#include <algorithm>
#include <cstddef>

namespace k5t {

namespace {
// Everything from `imageHeader` up to and including `reserveAddress2`.
constexpr std::size_t kInheritedBytes = offsetof(Card, reservePort2);
static_assert(kInheritedBytes == 340);
}  // namespace

Card makeNewCardTemplate(const Card& card)
{
    Card result{};
    const auto from = cardBytes(card);
    // Everything from reservePort2 on keeps its initial value.
    std::copy_n(from.begin(), kInheritedBytes, cardBytes(result).begin());
    result.deviceCode = 0;
    result.simPin1 = {};
    result.simPin2 = {};
    result.smsFlags = 0;
    result.smsNumber1 = {};
    result.smsNumber2 = {};
    result.smsObjectName = {};
    result.loopPartition = {};
    return result;
}

}  // namespace k5t
