// The value-path cache file ("12-40- = 5" lines): any bytes load or are
// refused with std::runtime_error; a loaded map is sorted, holds no more keys
// than the file has lines, and finds each of its keys in any case.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "browser/filtroNew.h"
#include "foundation/Utility.h"
#include "tests/fuzz/SupportoFuzz.h"

// The input as the cache file of a manager.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dati, std::size_t n) {
    using namespace sorvi;
    const std::string testo(reinterpret_cast<const char*>(dati), n);
    const std::string file = fuzz::Scrivi("cache", testo);
    TGestore g(nullptr, false, false, SorgentiListini{});
    try {
        g.CaricaMappaCache(file);
    } catch (const std::runtime_error&) {
        return 0;
    }
    const auto& chiavi = g.m_MappaCache;
    if (!std::is_sorted(chiavi.begin(), chiavi.end(), TGestore::MinoreSenzaMaiuscole{})) std::abort();
    const std::size_t righe = static_cast<std::size_t>(std::count(testo.begin(), testo.end(), '\n')) +
                              static_cast<std::size_t>(std::count(testo.begin(), testo.end(), '\r')) + 1;
    if (chiavi.size() > righe) std::abort();
    for (const std::string& k : chiavi)
        if (!g.InMappaCache(k) || !g.InMappaCache(Minuscolo(k)) || !g.InMappaCache(Maiuscolo(k))) std::abort();
    return 0;
}
