#include "platform/PagineGrandi.h"

#include <sys/mman.h>

#include <cstdlib>

namespace sorvi::dettaglio {

namespace {

constexpr std::size_t PaginaGrande = std::size_t{2} << 20;

}  // namespace

void* AllocaPagineGrandi(std::size_t byte) {
    if (byte < PaginaGrande) return ::operator new(byte);
    // aligned_alloc wants a multiple of the alignment.
    const std::size_t intere = (byte + PaginaGrande - 1) / PaginaGrande * PaginaGrande;
    void* p = std::aligned_alloc(PaginaGrande, intere);
    if (!p) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    ::madvise(p, intere, MADV_HUGEPAGE);  // a refusal costs only speed
#endif
    return p;
}

void LiberaPagineGrandi(void* p, std::size_t byte) noexcept {
    if (byte < PaginaGrande)
        ::operator delete(p);
    else
        std::free(p);
}

}  // namespace sorvi::dettaglio
