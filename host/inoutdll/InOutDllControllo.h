// Control of the stand-in article library (the library the host variable
// InOutDll names) for tests: what its filter and article entry points answer
// and what they received. The only header of host/inoutdll that tests include.
//
// The library is built in variants that differ only in which entry points
// they export (the control entry "InOutDllControllo" is always there):
//   libinoutdll.so             OkFiltroDaDll3, OkFiltroDaDll2, OkFiltroDaDll
//                              and every article entry point (below)
//   libinoutdll_due.so         OkFiltroDaDll2, OkFiltroDaDll
//   libinoutdll_uno.so         OkFiltroDaDll
//   libinoutdll_nessuno.so     none
//   libinoutdll_8bit.so        dammiDesArticolo, dammiDesArticolo2,
//                              IsCodGestionale, dammiFiltroArticolo
//   libinoutdll_misto.so       dammiDesArticolo_UTF8, dammiDesArticolo2
//   libinoutdll_senzalingua.so dammiDesArticolo
// The article entry points: dammiDesArticolo[_UTF8] (codice, buffer of 256),
// dammiDesArticolo2[_UTF8] (codice, lingua, buffer of 256), IsCodGestionale
// (codice), dammiFiltroArticolo (codice, size, buffer); each answers 1 when it
// knows the code (writing the text set for it, cut to the buffer with its
// zero), 0 otherwise (writing nothing). The "_UTF8" and 8-bit forms give the
// same bytes: the test sets them in the encoding it wants to see.
// Each variant keeps its own state (loaded RTLD_LOCAL, linked -Bsymbolic).
//
// Texts are the library's own: 8-bit bytes exactly as they cross its entry points.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Libreria.h"

namespace sorvi {

// One call of a filter entry point.
struct ChiamataFiltro {
    std::string entrata;  // "OkFiltroDaDll3", "OkFiltroDaDll2" or "OkFiltroDaDll"
    std::string grp, grp2, cod;  // grp2 is empty for "OkFiltroDaDll"
    bool attrVuoto = false;      // OkFiltroDaDll3: the attribute buffer came empty
};

// One call of an article entry point.
struct ChiamataArticolo {
    std::string entrata;     // the entry point's exported name
    std::string cod, lingua; // lingua only for the language entries
    std::int32_t dimensione = 0;  // dammiFiltroArticolo: the size passed
    bool bufferVuoto = false;     // the buffer's first byte was 0
};

class ControlloInOutDll {
public:
    // Default answer 1, no answers per code, no attributes, nothing recorded.
    virtual void Azzera() = 0;
    // What every entry point answers for a code without an answer of its own.
    virtual void ImpostaRisposta(std::int32_t risposta) = 0;
    // What every entry point answers for the code cod.
    virtual void ImpostaRispostaCodice(const std::string& cod, std::int32_t risposta) = 0;
    // The text OkFiltroDaDll3 writes into the attribute buffer for cod (at
    // most 1024 bytes are written, with the closing zero).
    virtual void ImpostaAttributo(const std::string& cod, const std::string& attributo) = 0;
    virtual std::vector<ChiamataFiltro> Chiamate() const = 0;
    virtual void AzzeraChiamate() = 0;

    // ---- Article entry points (emptied by Azzera too)
    // The description of cod (both description entries).
    virtual void ImpostaDescrizione(const std::string& cod, const std::string& testo) = 0;
    // The description of cod in the language with management code lingua.
    virtual void ImpostaDescrizioneLingua(const std::string& cod, const std::string& lingua,
                                          const std::string& testo) = 0;
    // The filter text of cod.
    virtual void ImpostaFiltroArticolo(const std::string& cod, const std::string& testo) = 0;
    // Makes IsCodGestionale answer 1 for cod.
    virtual void ImpostaCodGestionale(const std::string& cod) = 0;
    virtual std::vector<ChiamataArticolo> ChiamateArticoli() const = 0;

protected:
    ~ControlloInOutDll() = default;
};

// The control entry, exported as "InOutDllControllo".
using InOutDllControlloFn = ControlloInOutDll* (*)();

// The control of the variant nome ("inoutdll.dll", "inoutdll_uno.dll" ...)
// beside the program, or nullptr. The library stays loaded for the process,
// so its state outlives any unloading by the code under test.
inline ControlloInOutDll* CaricaControlloInOutDll(const std::string& nome = "inoutdll.dll") {
    Libreria lib;
    if (!lib.Carica(nome)) return nullptr;
    auto fn = reinterpret_cast<InOutDllControlloFn>(lib.Simbolo("InOutDllControllo"));
    lib.Trattieni();
    return fn ? fn() : nullptr;
}

}  // namespace sorvi
