// The JSON dump of the tab tree fed with hostile codes, descriptions, filters
// and translations: the dump always parses, and every text that is UTF-8
// comes back exactly.
//
// Input: fields cut at zero bytes; a field starting "P" makes a primary tab
// described by the rest, "S" or "T" a sub-tab below the last sub-tab (below
// the primary tab when none) described and translated by the rest; any other
// field is a code whose parts (code, description, filter, extra filter,
// actions, attribute, translation 1) are cut at 0x01.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "browser/filtroNew.h"
#include "foundation/Utility.h"
#include "tests/fuzz/AlberoFuzz.h"
#include "tests/fuzz/SupportoFuzz.h"

namespace {

using namespace sorvi;

// Whether s is UTF-8 (the JSON library refuses to write it otherwise).
bool Utf8(const std::string& s) {
    try {
        (void)nlohmann::json(s).dump();
        return true;
    } catch (const nlohmann::json::type_error&) {
        return false;
    }
}

// One code as written, and the lists it went into.
struct Scritto {
    std::string cod, descr, filtro, filtroAux, azioni, attributo, traduzione;
    const TVistiPri* pri;
    const TVistiSec* sec;
    // Whether the dump lists it: a tab lists its codes only when it has no sub-tabs.
    bool Elencato() const { return !pri->HaFigli() || (sec && !sec->HaFigli()); }
    bool TuttoUtf8() const {
        for (const auto* t : {&cod, &descr, &filtro, &filtroAux, &azioni, &attributo, &traduzione})
            if (!Utf8(*t)) return false;
        return true;
    }
    // Whether the dump's code object c is this code.
    bool Uguale(const nlohmann::json& c) const {
        const auto testo = [&](const char* k) { return c.contains(k) ? c.at(k).get<std::string>() : std::string(); };
        const auto& trad = c.at("Traduzioni");
        return testo("codice") == cod && testo("descrizione") == descr && testo("filtro") == filtro &&
               testo("filtroAux") == filtroAux && testo("azioni") == azioni && testo("attributo") == attributo &&
               (trad.contains("trad1") ? trad.at("trad1").get<std::string>() : std::string()) == traduzione;
    }
};

}  // namespace

// One tree per input, dumped and read back.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dati, std::size_t n) {
    const std::string_view in(reinterpret_cast<const char*>(dati), n);
    TGestore g(nullptr, false, false, SorgentiListini{});
    TVistiPri* pri = nullptr;
    TVistiSec* sec = nullptr;
    std::int32_t id = 0;
    std::vector<Scritto> scritti;
    for (const std::string& campo : fuzz::Campi(in)) {
        const char tipo = campo.empty() ? ' ' : campo[0];
        const std::string resto = campo.empty() ? campo : campo.substr(1);
        if (tipo == 'P' || !pri) {
            ++id;
            TVistiSec* nessuna = nullptr;
            g.TrovaOInserisciPri(1, id, -1, -1, id, -1, resto, resto, "", "", pri, nessuna, 0, TTraduzioni{}, false);
            sec = nullptr;
            if (tipo == 'P') continue;
        }
        if (tipo == 'S' || tipo == 'T') {
            ++id;
            TTraduzioni trad;
            trad[1 + id % MaxLingue] = resto;
            sec = sec ? sec->InsSec(1, id, id, resto, resto, trad) : pri->InsSec(1, id, id, resto, resto, trad);
            continue;
        }
        const std::vector<std::string> parti = DividiCampi("\x01", campo);
        auto parte = [&](std::size_t i) { return i < parti.size() ? parti[i] : std::string(); };
        TTraduzioni trad;
        trad[1] = parte(6);
        TCodMdl* cm = pri->AddCarvalNoCheck(parte(0), parte(1), parte(2), parte(3), false, false, TUser{}, parte(4),
                                           trad, parte(5), parte(1), false, false);
        if (sec) sec->AddCarvalNoCheck(cm);
        scritti.push_back({cm->cod, std::string(cm->Descr()), cm->filtro, std::string(cm->FiltroAux()),
                           std::string(cm->Azioni()), std::string(cm->Attributo()), std::string(cm->Traduzione(1)),
                           pri, sec});
    }
    const auto dump = fuzz::DumpJson(g);
    std::set<std::int64_t> indici;
    std::vector<nlohmann::json> codici;
    (void)fuzz::VerificaTabs(dump.at("primaria"), 1, 1 << 20, indici, codici);
    for (const Scritto& s : scritti) {
        if (!s.Elencato() || !s.TuttoUtf8()) continue;
        bool trovato = false;
        for (const auto& c : codici) trovato = trovato || s.Uguale(c);
        if (!trovato) std::abort();
    }
    return 0;
}
