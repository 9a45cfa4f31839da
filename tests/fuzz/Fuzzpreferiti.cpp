// The favourites file: any bytes load (or are refused) without harm; the
// loaded folders hang from folders before them (or none), at most as deep as
// the tab trees, and are numbered by position; what is saved loads back into the same folders and codes, so a
// second save writes the same bytes; the favourites window's tree agrees.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "browser/PreferitiLogica.h"
#include "browser/UPreferiti.h"
#include "platform/FileEsterno.h"
#include "tests/fuzz/SupportoFuzz.h"

namespace {

using namespace sorvi;

// Aborts unless every folder is numbered by its position, hangs from an
// earlier one or from none (a parent the file names beyond its folders), and
// lies no deeper than the tab trees go.
void VerificaCartelle(const TLinguetteTemporanee& p) {
    if (p.Count() < 1 || p.Item(0)->m_Padre) std::abort();
    for (int i = 0; i < p.Count(); ++i) {
        const TLinguettaTemporanea* l = p.Item(i);
        if (l->m_Id != i || p.Profondita(i) > TLinguetteTemporanee::ProfonditaMassima) std::abort();
        if (l->m_Padre && (l->m_Padre->m_Id >= i || p.Item(l->m_Padre->m_Id) != l->m_Padre)) std::abort();
        int figli = 0;
        for (int j = i + 1; j < p.Count(); ++j) figli += p.Item(j)->m_Padre == l ? 1 : 0;
        if (figli != l->NumeroFigli() || figli != p.ContaLinguetteFiglie(i)) std::abort();
    }
}

std::string Leggi(const std::string& file) { return LeggiFileEsterno(file, TLinguetteTemporanee::LimiteFilePreferiti); }

}  // namespace

// The input as a favourites file, loaded, saved, loaded and saved again.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dati, std::size_t n) {
    const std::string file = fuzz::Scrivi("preferiti", {reinterpret_cast<const char*>(dati), n});
    TGestore g(nullptr, false, false, SorgentiListini{});
    TLinguetteTemporanee& p = g.LinguettePreferiti();
    if (!p.CaricaDaFile(file)) std::abort();
    VerificaCartelle(p);
    TPreferitiLogica logica;
    logica.Init(g, nullptr);
    if (logica.CaricaAlbero().size() != static_cast<std::size_t>(p.Count())) std::abort();
    const std::string primo = fuzz::Cartella() + "primo", secondo = fuzz::Cartella() + "secondo";
    if (!p.SalvaSuFile(primo)) std::abort();
    TGestore g2(nullptr, false, false, SorgentiListini{});
    TLinguetteTemporanee& p2 = g2.LinguettePreferiti();
    if (!p2.CaricaDaFile(primo) || p2.Count() != p.Count()) std::abort();
    VerificaCartelle(p2);
    if (!p2.SalvaSuFile(secondo) || Leggi(primo) != Leggi(secondo)) std::abort();
    return 0;
}
