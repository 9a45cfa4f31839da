// The web list's tree text (XML) loaded into a tab manager: it either loads
// or is refused with std::runtime_error; a loaded tree has no more tabs than
// the text names, no path deeper than the manager allows, unique tab ids, and
// a dump that parses as JSON.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "browser/filtroNew.h"
#include "foundation/ModNB.h"
#include "tests/fuzz/AlberoFuzz.h"

namespace {

// The "Linguetta" elements of the text, at any depth.
std::size_t ContaLinguette(const std::string& testo) {
    pugi::xml_document doc;
    if (!doc.load_buffer(testo.data(), testo.size(), pugi::parse_default, pugi::encoding_utf8)) return 0;
    std::size_t n = 0;
    for (const auto& x : doc.select_nodes("//Linguetta")) n += x.node() ? 1 : 0;
    return n;
}

}  // namespace

// One tree text per input.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dati, std::size_t n) {
    static sorvi::TDMMain dm;
    const std::string testo(reinterpret_cast<const char*>(dati), n);
    sorvi::TGestore g(nullptr, false, false, sorvi::SorgentiListini{});
    std::int32_t glb = -1;
    try {
        g.CaricaAlberoWeb(testo, 0, glb, dm);
    } catch (const std::runtime_error&) {
        return 0;
    }
    std::set<std::int64_t> indici;
    std::vector<nlohmann::json> codici;
    const auto dump = sorvi::fuzz::DumpJson(g);
    const std::size_t tabs = sorvi::fuzz::VerificaTabs(dump.at("primaria"), 1, sorvi::TGestore::MaxValoriPercorso + 1,
                                                       indici, codici);
    if (tabs > ContaLinguette(testo) || tabs > static_cast<std::size_t>(glb + 1)) std::abort();
    return 0;
}
