// The searches over the tab tree: codes by mask (code, description or user
// fields) and the codes that share a code as seen by the user ("A1", "A1#2").
#include <algorithm>

#include "browser/Maschera.h"
#include "browser/filtroNew.h"
#include "foundation/ModNB.h"
#include "foundation/Utility.h"

namespace sorvi {

namespace {

// Codes are looked up only up to this many characters.
constexpr std::size_t LunghezzaMassimaCodice = 30;

std::size_t CaratteriUtf8(std::string_view s) {
    return static_cast<std::size_t>(
        std::count_if(s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

}  // namespace

std::vector<std::string> TGestore::CercaCodiciCancelletto(const std::string& codice_view, std::int32_t IdCampoUser,
                                                          const std::string& valore) const {
    std::vector<std::string> codici;
    if (CaratteriUtf8(codice_view) > LunghezzaMassimaCodice) return codici;
    const std::string prefisso = codice_view + "#";
    const bool perCampo = IdCampoUser >= 1 && IdCampoUser <= TUser::Numero;
    for (const auto& p : m_Primarie)
        for (const TCodMdl* cm : p->m_ListaCodici.Codici()) {
            if (cm->cod != codice_view && cm->cod.rfind(prefisso, 0) != 0) continue;
            if (perCampo && cm->user[IdCampoUser] != valore) continue;
            codici.push_back(cm->cod);
        }
    return codici;
}

}  // namespace sorvi
