// The tab tree's JSON dump read back: it must parse, and its tabs must hold
// what a tree can hold.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "browser/filtroNew.h"

namespace sorvi::fuzz {

// The dump of g parsed; aborts when it is no JSON.
inline nlohmann::json DumpJson(const TGestore& g) {
    std::vector<std::string> righe;
    g.ScriviGestJson(righe);
    std::string testo;
    for (const auto& r : righe) testo += r + "\n";
    try {
        return nlohmann::json::parse(testo);
    } catch (const nlohmann::json::exception&) {
        std::abort();
    }
}

// Walks the tabs below padre: each has Car, Val and a unique Index, either
// sub-tabs or codes, and the path is at most maxProfondita tabs deep.
// Answers how many tabs it saw; codici receives every code object.
inline std::size_t VerificaTabs(const nlohmann::json& tabs, int profondita, int maxProfondita,
                                std::set<std::int64_t>& indici, std::vector<nlohmann::json>& codici) {
    if (!tabs.is_array() || profondita > maxProfondita) std::abort();
    std::size_t n = 0;
    for (const auto& t : tabs) {
        if (!t.at("Car").is_number_integer() || !t.at("Val").is_number_integer()) std::abort();
        if (!t.at("Descrizione").is_string() || !t.at("Traduzioni").is_object()) std::abort();
        if (!indici.insert(t.at("Index").get<std::int64_t>()).second) std::abort();
        ++n;
        if (t.contains("secondarie"))
            n += VerificaTabs(t.at("secondarie"), profondita + 1, maxProfondita, indici, codici);
        else
            for (const auto& c : t.at("Codici")) {
                if (!c.at("codice").is_string() || !c.at("descrizione").is_string()) std::abort();
                codici.push_back(c);
            }
    }
    return n;
}

}  // namespace sorvi::fuzz
