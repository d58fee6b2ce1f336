#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// The programming protocol's words: plain ASCII, sent without terminator or line end.
namespace k5t::Keyword {

inline constexpr std::string_view Knock = "PROG_K5T";
inline constexpr std::string_view Write = "WRITE";
inline constexpr std::string_view Device = "DEVICE";
inline constexpr std::string_view Read = "READ";
inline constexpr std::string_view Next = "NEXT";
inline constexpr std::string_view Ok = "OK";
inline constexpr std::string_view Error = "ERROR";
inline constexpr std::string_view Ready = "READY";
inline constexpr std::string_view ReadyNext = "READYNEXT";

}  // namespace k5t::Keyword

namespace k5t::Frame {

inline constexpr std::uint8_t Start = ':';
inline constexpr std::size_t Overhead = 3;  // ':' n ... checksum
inline constexpr std::size_t LargestSent = 32;
inline constexpr std::size_t LargestAccepted = 35;
inline constexpr std::uint8_t EndChecksum = 0xC6;  // of ':' 0x00

// The device's version answer: ':' 3 a b c checksum.
inline constexpr std::size_t VersionAnswerSize = 6;
inline constexpr std::uint8_t VersionAnswerKind = 3;

}  // namespace k5t::Frame
