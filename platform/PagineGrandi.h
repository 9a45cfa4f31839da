// Memory for large arrays read at random places (hash tables). From 2 MiB
// up an array is aligned to 2 MiB and offered huge pages: a look-up anywhere
// in it then also finds its page's address in the processor's cache of
// them, which small pages, thousands for such an array, keep missing.
// Smaller arrays come from operator new as usual.
#pragma once

#include <cstddef>
#include <limits>
#include <new>

namespace sorvi {

namespace dettaglio {
// byte bytes aligned for any ordinary type; std::bad_alloc when there is no room.
void* AllocaPagineGrandi(std::size_t byte);
// Gives back what AllocaPagineGrandi(byte) answered.
void LiberaPagineGrandi(void* p, std::size_t byte) noexcept;
}  // namespace dettaglio

// The allocator of such arrays, for std::vector.
template <class T>
struct AllocatorePagineGrandi {
    static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
    using value_type = T;

    AllocatorePagineGrandi() = default;
    template <class U>
    AllocatorePagineGrandi(const AllocatorePagineGrandi<U>&) noexcept {}

    T* allocate(std::size_t n) {
        if (n > std::numeric_limits<std::size_t>::max() / 2 / sizeof(T)) throw std::bad_array_new_length();
        return static_cast<T*>(dettaglio::AllocaPagineGrandi(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept { dettaglio::LiberaPagineGrandi(p, n * sizeof(T)); }

    friend bool operator==(const AllocatorePagineGrandi&, const AllocatorePagineGrandi&) { return true; }
};

}  // namespace sorvi
