// The workbook reader: any ".xlsx" file opens or is refused with
// ErroreCartella, within small limits; every sheet it names reads whole or is
// refused the same way, and a read sheet keeps within the limits, finds each
// of its columns by name and answers every cell of its rows. ".xls" files are
// parsed by a helper process; here its answer is fuzzed instead (an input
// that starts as one), with the same promises.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "interchange/CartellaExcel.h"
#include "interchange/CartellaExcelXls.h"
#include "tests/fuzz/SupportoFuzz.h"

namespace {

using namespace sorvi;

// Limits small enough that a crafted file cannot take much memory or time.
LimitiCartella Limiti() {
    LimitiCartella l;
    l.byteFile = 1u << 20;
    l.byteParte = 8u << 20;
    l.righe = 10'000;
    l.celle = 100'000;
    l.colonne = 1'000;
    l.nodiXml = 1'000'000;
    return l;
}

// Aborts unless the sheet keeps its promises.
void Verifica(const TFoglioExcel& f, const LimitiCartella& l) {
    if (f.NumeroRighe() > l.righe || f.Intestazioni().size() > l.colonne) std::abort();
    for (std::size_t c = 0; c < f.Intestazioni().size(); ++c) {
        const int trovata = f.Colonna(f.Intestazioni()[c]);
        if (trovata < 0 || trovata > static_cast<int>(c)) std::abort();
    }
    std::size_t celle = 0;
    for (std::size_t r = 0; r < f.NumeroRighe(); ++r) {
        celle += f.Riga(r).size();
        for (std::size_t c = 0; c < f.Riga(r).size(); ++c)
            if (f.Cella(r, static_cast<int>(c)) != f.Riga(r)[c]) std::abort();
        if (!f.Cella(r, static_cast<int>(f.Riga(r).size())).empty()) std::abort();
    }
    if (celle > l.celle) std::abort();
}

}  // namespace

// The input as the ".xls" helper's answer: names, and a sheet.
void RispostaXls(std::string_view risposta, const LimitiCartella& limiti) {
    try {
        NomiDaRispostaXls(risposta);
    } catch (const ErroreCartella&) {
    }
    try {
        Verifica(FoglioDaRispostaXls(risposta, "F", limiti), limiti);
    } catch (const ErroreCartella&) {
    }
}

// The input as a workbook file, every sheet read.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dati, std::size_t n) {
    const std::string_view testo(reinterpret_cast<const char*>(dati), n);
    const LimitiCartella limiti = Limiti();
    if (testo.starts_with("sorvi-xls")) {
        RispostaXls(testo, limiti);
        return 0;
    }
    const std::string file = fuzz::Scrivi("cartella", testo);
    // A ".xls" would start the helper program: its answer is what this process parses.
    if (TipoCartellaDaFirma(file) == "xls") return 0;
    try {
        TCartellaExcel cartella = TCartellaExcel::Apri(file, limiti);
        for (const std::string& nome : cartella.NomiFogli()) {
            if (!cartella.HaFoglio(nome)) std::abort();
            try {
                Verifica(cartella.Foglio(nome), limiti);
            } catch (const ErroreCartella&) {
            }
        }
    } catch (const ErroreCartella&) {
    }
    return 0;
}
