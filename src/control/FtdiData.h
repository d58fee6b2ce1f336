#pragma once

#include "ControlProtocol.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace k5t {

inline constexpr std::size_t kFtdiDataSize = 4096;

// The element of the control worker's queues: a command waiting to be sent, or an answer received.
// It is cleared whole before its fields are set and copied whole into and out of the queues.
struct t_ftdi_data {
    std::uint8_t cmd = 0;
    std::uint8_t data[kFtdiDataSize] = {};
    std::int32_t data_len = 0;
    std::uint8_t attempts = 0;
    std::uint32_t timeout_ms = 0;

    void clear() { *this = t_ftdi_data{}; }
};
static_assert(sizeof(t_ftdi_data::data) == 4096);
static_assert(sizeof(t_ftdi_data::data_len) == 4 && sizeof(t_ftdi_data::timeout_ms) == 4);

[[nodiscard]] inline t_ftdi_data stateRequest()
{
    t_ftdi_data element;
    element.cmd = CMD_GET_STATE;
    element.attempts = kRequestAttempts;
    element.timeout_ms = kAnswerTimeoutMs;
    return element;
}

[[nodiscard]] inline t_ftdi_data keyRequest()
{
    t_ftdi_data element;
    element.cmd = CMD_GET_KEY;
    element.attempts = kRequestAttempts;
    element.timeout_ms = kAnswerTimeoutMs;
    return element;
}

[[nodiscard]] inline t_ftdi_data setOutputsCommand(std::uint8_t outputs)
{
    t_ftdi_data element;
    element.cmd = CMD_SET_OUTPUTS;
    element.data[0] = outputs;
    element.data_len = 1;
    element.attempts = kSetOutputsAttempts;
    element.timeout_ms = kAnswerTimeoutMs;
    return element;
}

}  // namespace k5t
