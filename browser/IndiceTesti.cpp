// The index of texts by position.
#include "browser/IndiceTesti.h"

#include <functional>
#include <stdexcept>

namespace sorvi {

void IndiceTesti::Clear() {
    m_Posti = {};
    m_Occupati = 0;
}

void IndiceTesti::Riserva(std::size_t n) {
    // Starts from 16 slots or the current size and doubles until Stanno accepts n. The index only
    // grows, and every size stays a power of two.
    std::size_t posti = m_Posti.empty() ? 16 : m_Posti.size();
    while (!Stanno(n, posti)) posti *= 2;
    if (posti > m_Posti.size()) Cresci(posti);
}

std::uint32_t IndiceTesti::Impronta(std::string_view testo) {
    const std::size_t h = std::hash<std::string_view>{}(testo);
    // Folds the high 32 bits of the hash into the low ones, so that on 64-bit targets they also
    // take part in choosing a slot.
    return static_cast<std::uint32_t>(h ^ (static_cast<std::uint64_t>(h) >> 32));
}

void IndiceTesti::Cresci(std::size_t posti) {
    decltype(m_Posti) vecchi(posti);
    vecchi.swap(m_Posti);
    const std::size_t maschera = posti - 1;
    for (const Posto& p : vecchi) {
        if (p.pos1 == 0) continue;
        std::size_t i = p.impronta & maschera;
        while (m_Posti[i].pos1 != 0) i = (i + 1) & maschera;
        m_Posti[i] = p;
    }
}

void IndiceTesti::ErroreTroppi() { throw std::length_error("IndiceTesti: too many elements"); }

}  // namespace sorvi
