#include "foundation/SnapshotAccess.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "foundation/Host.h"
#include "platform/CartellaTemp.h"
#include "platform/FileUnico.h"

namespace sorvi {

namespace {

// The reader's exit codes (see foundation/mdb/SorviMdb.cpp).
constexpr int kAccessRifiutato = 1;
constexpr int kSnapshotNonScritto = 2;

// The first line of the reader's answer.
std::string PrimaRiga(const std::string& testo) { return testo.substr(0, testo.find('\n')); }

}  // namespace

LettoreAccessEsterno& LettoreAccess() {
    static LettoreAccessEsterno l;
    return l;
}

std::string CreaSnapshotAccess(const std::string& fileMdb, const std::string& cartella) {
    std::string dir = cartella.empty() ? CartellaTemp() : cartella;
    if (dir.back() != '/') dir += '/';
    const std::string nome = CreaFileUnico(dir, std::filesystem::path(fileMdb).stem().string() + ".", ".sqlite");
    struct Rimuovi {
        const std::string& nome;
        bool tenuto = false;
        ~Rimuovi() {
            if (!tenuto) ::unlink(nome.c_str());
        }
    } rimuovi{nome};

    LimitiProcesso limiti = LettoreAccess().limiti;
#if defined(__SANITIZE_ADDRESS__)
    limiti.memoria = 0;  // the sanitizer's shadow memory alone is far beyond any limit
#endif
    const std::string programma =
        LettoreAccess().programma.empty() ? ProgrammaAccanto("sorvi-mdb") : LettoreAccess().programma;
    const EsitoProcesso e = EseguiProgrammaLimitato({programma, fileMdb, nome}, limiti);
    if (e.avviato && !e.scaduto && e.codice == 0) {
        ::chmod(nome.c_str(), 0400);
        rimuovi.tenuto = true;
        return nome;
    }
    const std::string motivo = PrimaRiga(e.uscita);
    if (e.avviato && !e.scaduto && !motivo.empty()) {
        if (e.codice == kAccessRifiutato) throw ErroreAccess(motivo);
        if (e.codice == kSnapshotNonScritto) throw std::runtime_error(motivo);
    }
    LogHost("Lettore Access per " + fileMdb + " " + DescriviEsito(e));
    throw ErroreAccess(MessaggioAperturaFallita);
}

}  // namespace sorvi
