#include "CardTable.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace k5t {

namespace {

constexpr std::size_t kHugePageSize = std::size_t{2} << 20;

// AddressSanitizer guards only what malloc hands out: under it the table comes from calloc, so
// that a step past its end is caught.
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

#ifdef __linux__
std::uintptr_t roundUp(std::uintptr_t bytes, std::uintptr_t unit)
{
    return (bytes + unit - 1) / unit * unit;
}

std::size_t pageSize()
{
    static const auto size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return size;
}

std::size_t mappedLength()
{
    return roundUp(CardTable::kBytes, pageSize());
}

// Maps a huge page more than asked and gives back what lies before the first huge page boundary
// and after the end, so that the table starts on a boundary.
void* mapHugeAligned()
{
    const std::size_t length = mappedLength();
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

// A private anonymous page given back reads as zeros when next touched. False when nothing could
// be given back, and the caller writes the zeros itself.
bool giveBackWholePages(std::uint8_t* begin, std::uint8_t* end)
{
    const std::size_t page = pageSize();
    auto* const firstWhole =
        reinterpret_cast<std::uint8_t*>(roundUp(reinterpret_cast<std::uintptr_t>(begin), page));
    auto* const endOfWhole =
        reinterpret_cast<std::uint8_t*>(reinterpret_cast<std::uintptr_t>(end) / page * page);
    if (firstWhole >= endOfWhole
        || madvise(firstWhole, static_cast<std::size_t>(endOfWhole - firstWhole), MADV_DONTNEED)
               != 0)
        return false;
    std::memset(begin, 0, static_cast<std::size_t>(firstWhole - begin));
    std::memset(endOfWhole, 0, static_cast<std::size_t>(end - endOfWhole));
    return true;
}
#endif

}  // namespace

bool CardTable::isMapped() noexcept
{
#ifdef __linux__
    return !kMallocGuarded;
#else
    return false;
#endif
}

CardTable::CardTable()
{
    void* memory = nullptr;
#ifdef __linux__
    if (isMapped())
        memory = mapHugeAligned();
    else
#endif
        memory = std::calloc(kBytes, 1);
    if (memory == nullptr)
        throw std::bad_alloc();
    m_cards = static_cast<Card*>(memory);
}

CardTable::~CardTable()
{
    if (m_cards == nullptr)
        return;
#ifdef __linux__
    if (isMapped()) {
        munmap(m_cards, mappedLength());
        return;
    }
#endif
    std::free(m_cards);
}

CardTable::CardTable(CardTable&& other) noexcept : m_cards(std::exchange(other.m_cards, nullptr)) {}

CardTable& CardTable::operator=(CardTable&& other) noexcept
{
    std::swap(m_cards, other.m_cards);
    return *this;
}

void CardTable::clearFrom(std::size_t slot) noexcept
{
    if (slot >= std::size_t{kSlotCount})
        return;
    auto* const begin = reinterpret_cast<std::uint8_t*>(m_cards + slot);
    auto* const end = reinterpret_cast<std::uint8_t*>(m_cards + kSlotCount);
#ifdef __linux__
    if (isMapped() && giveBackWholePages(begin, end))
        return;
#endif
    std::memset(begin, 0, static_cast<std::size_t>(end - begin));
}

void CardTable::preferHugePages() noexcept
{
#ifdef __linux__
    // Without transparent huge pages the table simply stays in small pages.
    if (isMapped())
        (void)madvise(m_cards, mappedLength(), MADV_HUGEPAGE);
#endif
}

}  // namespace k5t
