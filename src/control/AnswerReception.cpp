/*
 * Gathers one answer in a local array, judging after each byte whether it is whole, and then
 * copies what fits into the caller's buffer. The second byte received is the answer's code, which
 * sets both the expected length and whether an empty read may be waited out.
 */
#include "AnswerReception.h"

#include "ControlPacket.h"

#include <algorithm>
#include <array>

namespace k5t {

namespace {

constexpr int kEmptyReadLimit = 3;
constexpr std::uint8_t kSlowCodeFirst = 20;
constexpr std::uint8_t kSlowCodeLast = 23;
// No answer is longer than the key answer; the device may still babble.
constexpr std::size_t kLongestAnswer = 4096;

bool waitsForLastByte(std::span<const std::uint8_t> received)
{
    return received.size() >= 2 && received[1] >= kSlowCodeFirst && received[1] <= kSlowCodeLast;
}

bool isComplete(std::span<const std::uint8_t> received)
{
    return received.size() > 2
           && received.size() == static_cast<std::size_t>(answerPacketLength(received[1]));
}

}  // namespace

ReceivedAnswer receiveAnswer(D2xx& driver, FtHandle handle, const std::atomic<bool>& running,
                             std::span<std::uint8_t> buffer)
{
    // Clears the buffer even when nothing is waiting, so no bytes of an earlier answer stay behind
    // the count.
    std::fill(buffer.begin(), buffer.end(), std::uint8_t{0});
    ReceivedAnswer result;
    std::uint32_t waiting = 0;
    std::uint32_t unsent = 0;
    std::uint32_t events = 0;
    result.status = driver.FT_GetStatus(handle, waiting, unsent, events);
    if (result.status != FtOk || waiting == 0)
        return result;

    std::array<std::uint8_t, kLongestAnswer> received{};
    std::size_t count = 0;
    int emptyReads = 0;
    bool lastReadDelivered = true;
    // An empty read ends the loop unless the code allows a pause. emptyReads is not reset by a
    // byte that arrives: empty, empty, byte, empty still stops at the third.
    while (running.load() && (lastReadDelivered || waitsForLastByte({received.data(), count}))) {
        std::uint8_t byte = 0;
        std::uint32_t delivered = 0;
        result.status = driver.FT_Read(handle, &byte, 1, delivered);
        if (result.status != FtOk)
            break;
        lastReadDelivered = delivered == 1;
        // Bytes past the array's end are still read, but dropped.
        if (lastReadDelivered && count < received.size())
            received[count++] = byte;
        else if (!lastReadDelivered && ++emptyReads >= kEmptyReadLimit)
            break;
        if (isComplete({received.data(), count}))
            break;
    }
    // Bytes read before a driver error are handed over too, along with its status.
    result.count = std::min(count, buffer.size());
    std::copy_n(received.begin(), result.count, buffer.begin());
    return result;
}

}  // namespace k5t
