/*
 * Recognises a device image by its size alone and rearranges it into the newest layout. The stored
 * CRC is copied, not recomputed, so for the two older layouts it fits the received bytes and not
 * the converted record. That is why the CRC check takes the received image.
 */
#include "ReadBack.h"

#include "Crc16.h"

#include <algorithm>

namespace k5t {

namespace {

struct Move {
    std::size_t from;
    std::size_t width;
    std::size_t to;
};

// Generation 0 packs the fields after `loopType` closer together; the 25-byte address field runs
// into what is now the parameters-server port.
constexpr std::array kGeneration0Moves{
    Move{0, 18, 0},     Move{18, 206, 18},  Move{224, 2, 224},  Move{226, 2, 228},
    Move{228, 1, 230},  Move{229, 1, 231},  Move{230, 1, 235},  Move{231, 12, 236},
    Move{243, 12, 248}, Move{255, 11, 260}, Move{266, 25, 271}, Move{291, 6, 296},
    Move{297, 2, 383},  Move{299, 2, 385},
};

// 301 is the size of a generation 0 image; the last move, {299, 2, 385}, ends exactly there.
constexpr bool generation0MovesFit()
{
    for (const Move& move : kGeneration0Moves) {
        if (move.from + move.width > 301 || move.to + move.width > kReadBackRecordSize)
            return false;
    }
    return true;
}
static_assert(generation0MovesFit());

// Does no bounds check: the generation 0 moves are checked at compile time, those of generation 1
// are literals ending at byte 342 of the image.
void copyRange(std::span<const std::uint8_t> from, ReadBackRecord& record, const Move& move)
{
    std::copy_n(from.begin() + static_cast<std::ptrdiff_t>(move.from), move.width,
                record.begin() + static_cast<std::ptrdiff_t>(move.to));
}

void decodeGeneration1(std::span<const std::uint8_t> image, ReadBackRecord& record)
{
    // The caller's record may hold an earlier image; without this, bytes 302 to 346 would keep its
    // values.
    record.fill(0);
    copyRange(image, record, {0, 302, 0});  // the reserve console section stays zero
    copyRange(image, record, {302, 36, 347});
    copyRange(image, record, {338, 2, 383});
    copyRange(image, record, {340, 2, 385});
}

void decodeGeneration0(std::span<const std::uint8_t> image, ReadBackRecord& record)
{
    // Clears what no move writes, such as the key codes, which this layout lacks.
    record.fill(0);
    for (const Move& move : kGeneration0Moves)
        copyRange(image, record, move);
}

}  // namespace

bool decodeReadBack(std::span<const std::uint8_t> received, ReadBackRecord& record, int& generation)
{
    switch (received.size()) {
    case 387:
        std::copy_n(received.begin(), kReadBackRecordSize, record.begin());
        generation = 2;
        return true;
    case 342:
        decodeGeneration1(received, record);
        generation = 1;
        return true;
    case 301:
        decodeGeneration0(received, record);
        generation = 0;
        return true;
    default: return false;
    }
}

bool imageCrcMatches(std::span<const std::uint8_t> received)
{
    return crc16(received) == 0;
}

}  // namespace k5t
