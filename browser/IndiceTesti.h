// Which element of a sequence holds a given text: an index over texts kept
// elsewhere, by their position in that sequence.
//
// Open addressing over a power of two of slots, at most three quarters
// taken. Each slot keeps 32 bits of the text's hash beside the position, so
// a probe reads an element's text only when those bits agree: on a sequence
// larger than the caches a look-up reads one element at most, not one per
// slot probed, and growing never reads the texts again. A large table lies
// on huge pages (PagineGrandi.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

#include "platform/PagineGrandi.h"

namespace sorvi {

class IndiceTesti {
public:
    using Pos = std::uint32_t;
    static constexpr Pos Nessuna = std::numeric_limits<Pos>::max();

    // No slot yet: nothing indexed since construction or Clear.
    bool Vuoto() const { return m_Posti.empty(); }
    // Forgets every text and gives back the slots.
    void Clear();
    // Makes room for n texts in all without growing on the way.
    void Riserva(std::size_t n);

    // The position of the element whose text is testo; Nessuna when none.
    // testoDi(pos) answers the text of element pos.
    template <class TestoDi>
    Pos Trova(std::string_view testo, const TestoDi& testoDi) const {
        if (m_Posti.empty()) return Nessuna;
        const Posto& posto = m_Posti[Sonda(testo, Impronta(testo), testoDi)];
        return posto.pos1 == 0 ? Nessuna : posto.pos1 - 1;
    }

    // Indexes element pos under testo unless an element with that text is
    // indexed already (the first one stays): answers the position indexed
    // under testo, pos when it is new. The element need not exist yet: only
    // the others' texts are read. std::length_error for a pos from Nessuna on.
    template <class TestoDi>
    Pos Inserisci(std::string_view testo, std::size_t pos, const TestoDi& testoDi) {
        if (pos >= Nessuna) ErroreTroppi();
        if (!Stanno(m_Occupati + 1, m_Posti.size())) Cresci(m_Posti.empty() ? 16 : m_Posti.size() * 2);
        const std::uint32_t impronta = Impronta(testo);
        Posto& posto = m_Posti[Sonda(testo, impronta, testoDi)];
        if (posto.pos1 != 0) return posto.pos1 - 1;
        posto = {impronta, static_cast<Pos>(pos + 1)};
        ++m_Occupati;
        return static_cast<Pos>(pos);
    }

private:
    struct Posto {
        std::uint32_t impronta = 0;  // 32 bits of the text's hash; they also choose the first slot probed
        Pos pos1 = 0;                // the element's position + 1; 0 for a free slot
    };

    static std::uint32_t Impronta(std::string_view testo);
    // Whether n texts fit in posti slots: at most three quarters taken.
    static bool Stanno(std::size_t n, std::size_t posti) { return n * 4 <= posti * 3; }
    // The slot of the element whose text is testo, or the free slot where it
    // would go; there are slots, and one free at least.
    template <class TestoDi>
    std::size_t Sonda(std::string_view testo, std::uint32_t impronta, const TestoDi& testoDi) const {
        const std::size_t maschera = m_Posti.size() - 1;
        std::size_t i = impronta & maschera;
        while (m_Posti[i].pos1 != 0 && (m_Posti[i].impronta != impronta || testoDi(m_Posti[i].pos1 - 1) != testo))
            i = (i + 1) & maschera;
        return i;
    }
    // Moves the texts indexed into posti slots (a power of two), by their impronta alone.
    void Cresci(std::size_t posti);
    [[noreturn]] static void ErroreTroppi();

    std::vector<Posto, AllocatorePagineGrandi<Posto>> m_Posti;
    std::size_t m_Occupati = 0;
};

}  // namespace sorvi
