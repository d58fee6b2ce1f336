#pragma once

#include "FtdiData.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace k5t {

// 0x52, the command code, its parameter bytes, FrameChecksum. A data_len outside the element's
// data is taken as no parameters rather than read past it.
[[nodiscard]] std::vector<std::uint8_t> buildCommandPacket(const t_ftdi_data& command);

// The length of a whole answer packet once its code (byte 1) is known.
[[nodiscard]] int answerPacketLength(std::uint8_t answerCode);

// The answer carried by received bytes, or nothing when they must be dropped: a wrong header, a
// wrong checksum, an unknown code, or fewer bytes than the code's answer holds.
[[nodiscard]] std::optional<t_ftdi_data> parseAnswer(std::span<const std::uint8_t> received);

}  // namespace k5t
