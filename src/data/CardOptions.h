#pragma once

#include <cstdint>

// Bit masks of the card's flag fields and the item lists that its index fields refer to.
namespace k5t {

namespace OptionFlag {
inline constexpr std::uint32_t IndicatorBlinkOff = 0x001;
inline constexpr std::uint32_t MainsSupervisionOff = 0x002;
inline constexpr std::uint32_t OneColourIndication = 0x004;
inline constexpr std::uint32_t CaseSupervisionOff = 0x008;
inline constexpr std::uint32_t AutoUpdateAllowed = 0x010;
inline constexpr std::uint32_t ProtectedKeys = 0x020;
inline constexpr std::uint32_t PartitionSupport = 0x100;
inline constexpr std::uint32_t RemoteParameterControl = 0x200;
}  // namespace OptionFlag

namespace SmsFlag {
inline constexpr std::uint8_t SendToNumber1 = 0x01;
inline constexpr std::uint8_t SendToNumber2 = 0x02;
inline constexpr std::uint8_t GuardModeChanges = 0x04;
inline constexpr std::uint8_t Fire = 0x08;
inline constexpr std::uint8_t PanicButton = 0x10;
inline constexpr std::uint8_t Alarm = 0x20;
inline constexpr std::uint8_t KeepInPhoneMemory = 0x80;
}  // namespace SmsFlag

namespace ReserveFlag {
inline constexpr std::uint8_t DuplicationOn = 0x01;
inline constexpr std::uint8_t FireLoopAlarms = 0x02;
inline constexpr std::uint8_t PanicLoopAlarms = 0x04;
inline constexpr std::uint8_t GuardLoopAlarms = 0x08;
}  // namespace ReserveFlag

}  // namespace k5t
