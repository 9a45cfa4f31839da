// Control of the stand-in generic-prices library (libCovantri.so) for tests:
// its entries and substitution texts, whether it hands out its interface, and
// every call it received. The only header of host/covantri that tests include.
//
// 8-bit texts are the library's own (Windows-1252 bytes, exactly as they cross
// its interface); wide texts are UTF-16.
//
// What the library does: AggiornaPrezzi gives every code of the list that is
// the code of one of its entries (the first such) that entry's price, through
// SettaPrezzo; Elemento writes entry i, each text cut to its buffer; and
// TipoSostituzione answers the text set for the code, cut to 1024 bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Libreria.h"

namespace sorvi {

// One call the library received.
struct ChiamataCovantri {
    std::string operazione;  // "get_InstanceByName", "AggiornaPrezzi", "Conta", "Elemento", "TipoSostituzione"
    // Texts as received ("(nil)" for a nil text), numbers in decimal, the
    // code list as "0" (nil) or "list" (not nil).
    std::vector<std::string> argomenti;
};

class ControlloCovantri {
public:
    // Back to the start: no entries, no substitutions, the interface handed
    // out, nothing recorded. References held by callers stay counted.
    virtual void Azzera() = 0;
    // Whether get_InstanceByName writes the interface for "ICovantri".
    virtual void ConsentiInterfaccia(bool consentita) = 0;
    // Appends an entry.
    virtual void AggiungiElemento(const std::string& codice, const std::u16string& descrizione, double prezzo,
                                  const std::u16string& valore) = 0;
    // What TipoSostituzione answers for codice.
    virtual void ImpostaSostituzione(const std::string& codice, const std::string& testo) = 0;

    virtual std::vector<ChiamataCovantri> Chiamate() const = 0;
    virtual void AzzeraChiamate() = 0;
    // References now held on the interface (it is never freed).
    virtual std::int32_t Riferimenti() const = 0;

protected:
    ~ControlloCovantri() = default;
};

// The library's control entry, exported as "CovantriControllo".
using CovantriControlloFn = ControlloCovantri* (*)();

// The control of the stand-in library beside the program (the same library
// DammiCovantri loads), or nullptr when it cannot be loaded. The library stays
// loaded.
inline ControlloCovantri* CaricaControlloCovantri() {
    Libreria lib;
    if (!lib.Carica("Covantri.dll")) return nullptr;
    auto fn = reinterpret_cast<CovantriControlloFn>(lib.Simbolo("CovantriControllo"));
    lib.Trattieni();
    return fn ? fn() : nullptr;
}

}  // namespace sorvi
