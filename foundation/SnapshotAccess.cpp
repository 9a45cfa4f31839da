#include "foundation/SnapshotAccess.h"

#include <dlfcn.h>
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

// "sorvi-mdb" in the folder of the file holding this code (the plug-in, or a
// test program), where it is installed.
std::string ProgrammaPredefinito() {
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&ProgrammaPredefinito), &info) == 0 || !info.dli_fname) return {};
    const std::filesystem::path qui = std::filesystem::weakly_canonical(info.dli_fname);
    return (qui.parent_path() / "sorvi-mdb").string();
}

// The first line of the reader's answer.
std::string PrimaRiga(const std::string& testo) { return testo.substr(0, testo.find('\n')); }

// For the host log: how the reader ended.
std::string ComeFinito(const EsitoProcesso& e) {
    if (!e.avviato) return "non avviato (" + e.errore + ")";
    if (e.scaduto) return "fermato dopo il tempo massimo";
    if (e.codice > 128) return "terminato dal segnale " + std::to_string(e.codice - 128);
    return "terminato con codice " + std::to_string(e.codice);
}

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
        LettoreAccess().programma.empty() ? ProgrammaPredefinito() : LettoreAccess().programma;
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
    LogHost("Lettore Access per " + fileMdb + " " + ComeFinito(e));
    throw ErroreAccess(MessaggioAperturaFallita);
}

}  // namespace sorvi
