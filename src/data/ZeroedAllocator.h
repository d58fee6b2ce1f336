#pragma once

#include "ZeroedMemory.h"

#include <cstddef>
#include <limits>
#include <new>
#include <type_traits>
#include <utility>

// Memory the system hands out already zeroed, left as it is where a value is made with no
// arguments. For a type whose default value is all zero bytes, a large table then costs nothing
// until it is written, and the pages never written take no memory at all.
namespace k5t {

template <class T>
class ZeroedAllocator {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                  "only a type that zeroed memory can hold without a constructor run");

public:
    using value_type = T;

    ZeroedAllocator() = default;
    template <class U>
    explicit ZeroedAllocator(const ZeroedAllocator<U>& /*other*/) noexcept
    {}

    [[nodiscard]] T* allocate(std::size_t count)
    {
        if (count > std::numeric_limits<std::size_t>::max() / sizeof(T))
            throw std::bad_alloc();
        void* memory = allocateZeroed(count * sizeof(T));
        if (memory == nullptr)
            throw std::bad_alloc();
        return static_cast<T*>(memory);
    }

    void deallocate(T* memory, std::size_t count) noexcept
    {
        releaseZeroed(memory, count * sizeof(T));
    }

    // The default value is all zero bytes (checked where the allocator is used), so the zeroed
    // memory already holds it.
    template <class U>
    void construct(U* /*where*/) noexcept
    {}

    template <class U, class... Args>
    void construct(U* where, Args&&... args)
    {
        ::new (static_cast<void*>(where)) U(std::forward<Args>(args)...);
    }

    friend bool operator==(const ZeroedAllocator&, const ZeroedAllocator&) { return true; }
};

}  // namespace k5t
