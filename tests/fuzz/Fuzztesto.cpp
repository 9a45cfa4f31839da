// The whole-list text import, with the rebuild of the characteristics tree,
// into a fresh list: any file imports or is refused without harm; the list
// stays sound (no value without its characteristic, no compound without a
// code; rows of a block without its "*=*" line act on the code alone, as
// they may), an import that succeeds wrote its log, and no more compounds
// count as imported than the file names.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "foundation/Avanzamento.h"
#include "interchange/ImportaTesto.h"
#include "tests/fuzz/ListaFuzz.h"

namespace {

// Lines that start a compound block.
std::size_t Blocchi(const std::string& testo) {
    std::size_t n = 0;
    for (std::size_t p = 0; (p = testo.find("Cod=", p)) != std::string::npos; p += 4) ++n;
    return n;
}

}  // namespace

// The input as the text file; the language of descriptions from its size.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dati, std::size_t n) {
    using namespace sorvi;
    const std::string testo(reinterpret_cast<const char*>(dati), n);
    std::filesystem::create_directories(fuzz::Cartella() + "in");
    const std::string file = fuzz::Scrivi("in/TuttoLis.txt", testo);
    auto dm = fuzz::ListaNuova();
    const EsitoImportazioneTesto esito = ImportaTuttoUTF8(*dm, file, static_cast<int>(n % 3), false, false, false,
                                                          AvanzamentoMuto());
    if (esito.importati < 0 || static_cast<std::size_t>(esito.importati) > Blocchi(testo) ||
        dm->TotaleImportati != esito.importati)
        std::abort();
    dm.reset();
    const std::string log = fuzz::Cartella() + "in/" + FileLogImportazione;
    if (esito.Riuscito() && !std::filesystem::exists(log)) std::abort();
    std::filesystem::remove(log);
    for (const char* orfani : {
             "select count(*) from valori where Caratt not in (select Codice from caratt)",
             "select count(*) from composti where Codice = ''",
         })
        if (fuzz::Conta(orfani) != 0) {
            std::fprintf(stderr, "Righe orfane: %s\n", orfani);
            std::abort();
        }
    return 0;
}
