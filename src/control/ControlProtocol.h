#pragma once

#include <cstdint>

namespace k5t {

// The control link's bytes and numbers, as a running device speaks them.
inline constexpr std::uint8_t kCommandHeader = 0x52;  // 'R'
inline constexpr std::uint8_t kAnswerHeader = 0xAD;

inline constexpr std::uint8_t CMD_GET_STATE = 1;
inline constexpr std::uint8_t CMD_GET_KEY = 2;
inline constexpr std::uint8_t CMD_SET_OUTPUTS = 3;
inline constexpr std::uint8_t ANS_NO_DATA = 0;
inline constexpr std::uint8_t ANS_ERROR = 0xFF;

inline constexpr std::uint8_t kRequestAttempts = 3;
inline constexpr std::uint8_t kSetOutputsAttempts =
    0;  // sent once: the device may have acted on it
inline constexpr std::uint32_t kAnswerTimeoutMs = 200;

// Whole answer packets by code: header, code, data, checksum.
inline constexpr int kStateAnswerLength = 9;
inline constexpr int kKeyAnswerLength = 11;
inline constexpr int kErrorAnswerLength = 4;
inline constexpr int kBareAnswerLength = 3;

inline constexpr int kStateDataLength = 6;
inline constexpr int kKeyDataLength = 8;

// Bits of the outputs state byte; bits 5 and 6 are never set by the program.
inline constexpr int kRelay1Bit = 0;
inline constexpr int kBuzzerBit = 1;
inline constexpr int kGuardLedBit = 2;
inline constexpr int kReaderRedLedBit = 3;
inline constexpr int kReaderGreenLedBit = 4;
inline constexpr int kSimSelectBit = 7;  // 0: SIM 1, 1: SIM 2

// Bit 7 of the state answer's flags byte: the device's reader holds a key code for us.
inline constexpr std::uint8_t kKeyWaitingFlag = 0x80;

}  // namespace k5t
