#pragma once

#include <cstddef>

// Memory the system hands out already zeroed. A table of a few megabytes is mapped straight from
// the system, aligned to a huge page; anything smaller comes from calloc. Pages never touched take
// no memory.
namespace k5t {

inline constexpr std::size_t kHugePageSize = std::size_t{2} << 20;

// Whether a table of `bytes` is mapped straight from the system rather than taken from calloc.
[[nodiscard]] bool isMapped(std::size_t bytes) noexcept;

// Nothing when the system has no memory to give.
[[nodiscard]] void* allocateZeroed(std::size_t bytes) noexcept;
// `bytes` is what was asked of allocateZeroed for this memory.
void releaseZeroed(void* memory, std::size_t bytes) noexcept;

// Zeroes `count` bytes from `from` in a table that allocateZeroed made of `tableBytes`. The whole
// pages of a mapped table are handed back to the system instead, so the cleared part takes no
// memory again until it is written.
void clearZeroed(void* table, std::size_t tableBytes, std::size_t from, std::size_t count) noexcept;

// For a table about to be written whole (a file read into it): huge pages where the kernel offers
// them on request, so the write takes a few large pages instead of faulting, clearing and mapping
// some two thousand small ones. Not for a table mostly left empty: there even reading an empty
// part would take a whole huge page, where small pages take none.
void preferHugePages(void* memory, std::size_t bytes) noexcept;

}  // namespace k5t
