/*
 * Turns a queued command into the bytes written to the cable, and received bytes back into a queue
 * element. Both directions share one frame: header, code, data, then a checksum over everything
 * before it. Parsing drops the whole answer at the first check that fails.
 */
#include "ControlPacket.h"

#include "data/FrameChecksum.h"

#include <algorithm>

namespace k5t {

namespace {

// Data bytes that follow the code in an answer; nullopt for a code the device never sends.
std::optional<int> answerDataLength(std::uint8_t code)
{
    switch (code) {
    case ANS_NO_DATA:
    case CMD_SET_OUTPUTS: return 0;
    case CMD_GET_STATE: return kStateDataLength;
    case CMD_GET_KEY: return kKeyDataLength;
    case ANS_ERROR: return 1;
    default: return std::nullopt;
    }
}

}  // namespace

std::vector<std::uint8_t> buildCommandPacket(const t_ftdi_data& command)
{
    const auto parameterCount = static_cast<std::size_t>(
        command.data_len > 0 && static_cast<std::size_t>(command.data_len) <= kFtdiDataSize
            ? command.data_len
            : 0);
    std::vector<std::uint8_t> packet;
    packet.reserve(parameterCount + 3);
    packet.push_back(kCommandHeader);
    packet.push_back(command.cmd);
    packet.insert(packet.end(), command.data, command.data + parameterCount);
    // The checksum is computed before it is appended, so it covers header, code and parameters.
    // Outputs 0x05 give 52 03 05 and the checksum, four bytes.
    packet.push_back(FrameChecksum(packet));
    return packet;
}

int answerPacketLength(std::uint8_t answerCode)
{
    switch (answerCode) {
    case CMD_GET_STATE: return kStateAnswerLength;
    case CMD_GET_KEY: return kKeyAnswerLength;
    case ANS_ERROR: return kErrorAnswerLength;
    default: return kBareAnswerLength;
    }
}

std::optional<t_ftdi_data> parseAnswer(std::span<const std::uint8_t> received)
{
    // Two bytes are the least that lets the code at index 1 be read.
    if (received.size() < 2 || received.front() != kAnswerHeader)
        return std::nullopt;
    const auto checked = received.first(received.size() - 1);
    if (FrameChecksum(checked) != received.back())
        return std::nullopt;
    const std::uint8_t code = received[1];
    const std::optional<int> dataLength = answerDataLength(code);
    // A cut-off answer can pass the checksum by chance; its missing data must not be made up.
    if (!dataLength || received.size() < static_cast<std::size_t>(*dataLength) + 3)
        return std::nullopt;

    t_ftdi_data answer;
    answer.cmd = code;
    answer.data_len = *dataLength;
    std::copy_n(received.begin() + 2, *dataLength, answer.data);
    return answer;
}

}  // namespace k5t
