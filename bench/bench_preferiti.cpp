// The load of a favourites file whose codes no open list knows (they are
// kept for saving): 200,000 such codes against 25,000, in one folder. The
// load is linear when the ratio stays near 8.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "ListinoBench.h"
#include "browser/UPreferiti.h"
#include "browser/filtroNew.h"
#include "foundation/UnitTraduciMdb.h"

using namespace sorvi;
using namespace sorvi::bench;

namespace {

constexpr int kPochi = 25000;
constexpr int kMolti = 200000;

std::string& Cartella() {
    static std::string c;
    return c;
}

std::string FilePreferiti(int codici) { return Cartella() + "pref_" + std::to_string(codici); }

// A favourites file of one folder holding codici codes that no list knows.
void ScriviPreferiti(int codici) {
    std::ofstream out(FilePreferiti(codici), std::ios::binary);
    out << "\xEF\xBB\xBF" "0|0|Preferiti\r\n1|0|Cartella\r\nCODICI\r\n";
    for (int i = 0; i < codici; ++i) out << "1|SCONOSCIUTO" << i << "\r\n";
}

void BM_CaricaPreferiti(benchmark::State& state) {
    const int codici = static_cast<int>(state.range(0));
    TGestore g(nullptr, false, false, SorgentiListini{});
    TLinguetteTemporanee& pref = g.LinguettePreferiti();
    bool letto = true;
    Misura(state, [&] { letto = letto && pref.CaricaDaFile(FilePreferiti(codici)); });
    if (!letto)
        state.SkipWithError("the file was not read");
    else if (pref.Item(1)->CodiciNonTrovati().size() != static_cast<std::size_t>(codici))
        state.SkipWithError("codes were lost");
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    int esito = 0;
    try {
        CartellaBench cartella("bench_preferiti");
        Cartella() = cartella();
        ScriviPreferiti(kPochi);
        ScriviPreferiti(kMolti);
        // The small load, some ten times shorter, is run as many times more.
        Giri t({{"BM_CaricaPreferiti", BM_CaricaPreferiti, 20, benchmark::kMillisecond, {kPochi}},
                {"BM_CaricaPreferiti", BM_CaricaPreferiti, 2, benchmark::kMillisecond, {kMolti}}});
        t.Esegui();
        t.StampaObiettivo("load of 200,000 unknown codes / of 25,000", "BM_CaricaPreferiti/200000",
                          "BM_CaricaPreferiti/25000", 12,
                          "the look-up of each code in the tree and the set of the unknown ones");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_preferiti: %s\n", e.what());
        esito = 1;
    }
    LiberaTraduttore();
    benchmark::Shutdown();
    return esito;
}
