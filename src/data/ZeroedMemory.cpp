#include "ZeroedMemory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace k5t {

namespace {

#ifdef __linux__
std::size_t roundUp(std::size_t bytes, std::size_t unit)
{
    return (bytes + unit - 1) / unit * unit;
}

std::size_t pageSize()
{
    static const auto size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return size;
}

// AddressSanitizer guards only what malloc hands out: under it every table comes from calloc, so
// that a step past a table's end is caught.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMallocGuarded = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kMallocGuarded = true;
#else
constexpr bool kMallocGuarded = false;
#endif
#else
constexpr bool kMallocGuarded = false;
#endif

// Maps a huge page more than asked and gives back what lies before the first huge page boundary
// and after the end, so that the table starts on a boundary.
void* mapHugeAligned(std::size_t bytes)
{
    const std::size_t length = roundUp(bytes, pageSize());
    void* const mapped = mmap(nullptr, length + kHugePageSize, PROT_READ | PROT_WRITE,
                              MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = roundUp(start, kHugePageSize);
    if (aligned > start)
        munmap(mapped, aligned - start);
    const std::uintptr_t end = start + length + kHugePageSize;
    if (end > aligned + length)
        munmap(reinterpret_cast<void*>(aligned + length), end - (aligned + length));
    return reinterpret_cast<void*>(aligned);
}
#endif

}  // namespace

bool isMapped(std::size_t bytes) noexcept
{
#ifdef __linux__
    return !kMallocGuarded && bytes >= kHugePageSize;
#else
    (void)bytes;
    return false;
#endif
}

void* allocateZeroed(std::size_t bytes) noexcept
{
#ifdef __linux__
    if (isMapped(bytes))
        return mapHugeAligned(bytes);
#endif
    return std::calloc(bytes, 1);
}

void releaseZeroed(void* memory, std::size_t bytes) noexcept
{
    if (memory == nullptr)
        return;
#ifdef __linux__
    if (isMapped(bytes)) {
        munmap(memory, roundUp(bytes, pageSize()));
        return;
    }
#endif
    std::free(memory);
}

void clearZeroed(void* table, std::size_t tableBytes, std::size_t from, std::size_t count) noexcept
{
    auto* const begin = static_cast<std::uint8_t*>(table) + from;
    auto* const end = begin + count;
#ifdef __linux__
    if (isMapped(tableBytes)) {
        const std::size_t page = pageSize();
        auto* const firstWhole =
            reinterpret_cast<std::uint8_t*>(roundUp(reinterpret_cast<std::uintptr_t>(begin), page));
        auto* const endOfWhole =
            reinterpret_cast<std::uint8_t*>(reinterpret_cast<std::uintptr_t>(end) / page * page);
        // A private anonymous page given back reads as zeros when next touched.
        if (firstWhole < endOfWhole
            && madvise(firstWhole, static_cast<std::size_t>(endOfWhole - firstWhole), MADV_DONTNEED)
                   == 0) {
            std::memset(begin, 0, static_cast<std::size_t>(firstWhole - begin));
            std::memset(endOfWhole, 0, static_cast<std::size_t>(end - endOfWhole));
            return;
        }
    }
#else
    (void)tableBytes;
#endif
    std::memset(begin, 0, static_cast<std::size_t>(end - begin));
}

void preferHugePages(void* memory, std::size_t bytes) noexcept
{
#ifdef __linux__
    // Without transparent huge pages the table simply stays in small pages.
    if (memory != nullptr && isMapped(bytes))
        (void)madvise(memory, roundUp(bytes, pageSize()), MADV_HUGEPAGE);
#else
    (void)memory;
    (void)bytes;
#endif
}

}  // namespace k5t
