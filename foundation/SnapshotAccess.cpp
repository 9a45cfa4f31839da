/*
 * Turns an Access file into a SQLite snapshot by running an external reader program under time and
 * memory limits that grow with the file's size. The target file is created first. A scope guard
 * unlinks it on every exit path unless the reader succeeded. Exit codes and the first line of the
 * reader's output are mapped to the two exception types. LettoreAccess holds process-wide
 * overrides for the program path and the limits, and the reader's standard error is logged in a
 * shortened form.
 */
#include "foundation/SnapshotAccess.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "foundation/Host.h"
#include "platform/CartellaTemp.h"
#include "platform/CodePage.h"

namespace sorvi {

namespace {

// The reader's exit codes (see foundation/mdb/SorviMdb.cpp).
constexpr int kAccessRifiutato = 1;
// These codes are only trusted when the reader exited normally and also printed a reason.
constexpr int kSnapshotNonScritto = 2;

// The first line of the reader's answer.
std::string PrimaRiga(const std::string& testo) { return testo.substr(0, testo.find('\n')); }

// What the reader said on its standard error, for the host log: its first
// lines, each cut short (the warnings of a damaged file can run to millions).
constexpr std::size_t kRigheErrori = 5;
constexpr std::size_t kLunghezzaRiga = 200;

// At most kRigheErrori lines are read, each cut to kLunghezzaRiga by TagliaUtf8 and stripped of
// trailing CR and spaces. A line that ends up empty is not logged but still counts toward the
// five.
void RegistraErrori(const std::string& fileMdb, const std::string& errori) {
    std::size_t inizio = 0;
    for (std::size_t n = 0; n < kRigheErrori && inizio < errori.size(); ++n) {
        std::size_t fine = errori.find('\n', inizio);
        if (fine == std::string::npos) fine = errori.size();
        std::string riga(TagliaUtf8(std::string_view(errori).substr(inizio, fine - inizio), kLunghezzaRiga));
        while (!riga.empty() && (riga.back() == '\r' || riga.back() == ' ')) riga.pop_back();
        if (!riga.empty()) LogHost("Lettore Access per " + fileMdb + ": " + riga);
        inizio = fine + 1;
    }
}

}  // namespace

// For a 3 MB file of 3,145,728 bytes, megabyte is 3, so processor time is 6 s and wall time is 8
// s. Memory is max(24 MiB, 512 MiB), which is 512 MiB. Size 0 gives 3 s, 5 s and 512 MiB. Above
// SIZE_MAX/8 the memory limit is SIZE_MAX, so the multiplication cannot overflow.
LimitiProcesso LimitiLettoreAccess(std::uintmax_t byte) {
    constexpr std::uintmax_t mega = std::uintmax_t{1} << 20;
    const std::uintmax_t megabyte = (byte + mega - 1) / mega;
    constexpr std::uintmax_t minima = std::uintmax_t{512} << 20;
    const std::uintmax_t memoria = byte > SIZE_MAX / 8 ? SIZE_MAX : std::max(byte * 8, minima);
    return LimitiProcesso{static_cast<std::size_t>(memoria), std::chrono::seconds(3 + megabyte),
                          std::chrono::seconds(5 + megabyte)};
}

// A function-local static, so there is one instance for the whole process, built on the first
// call.
LettoreAccessEsterno& LettoreAccess() {
    static LettoreAccessEsterno l;
    return l;
}

std::string CreaSnapshotAccess(const std::string& fileMdb, const std::string& cartella) {
    std::string dir = cartella.empty() ? CartellaTemp() : cartella;
    if (dir.back() != '/') dir += '/';
    // For "Listino.mdb" the name is "Listino." plus a unique part plus ".sqlite", placed in dir.
    const std::string nome = CreaFileTemporaneo(std::filesystem::path(fileMdb).stem().string() + ".", ".sqlite", dir);
    // Holds a reference to nome, which is declared first and so outlives the guard. Only setting
    // tenuto keeps the file.
    struct Rimuovi {
        const std::string& nome;
        bool tenuto = false;
        ~Rimuovi() {
            if (!tenuto) ::unlink(nome.c_str());
        }
    } rimuovi{nome};

    std::error_code ec;
    const std::uintmax_t byte = std::filesystem::file_size(fileMdb, ec);
    // When the size cannot be read, the limits are those of an empty file. An explicit override
    // replaces the computed limits entirely.
    LimitiProcesso limiti = LettoreAccess().limiti.value_or(LimitiLettoreAccess(ec ? 0 : byte));
#if defined(__SANITIZE_ADDRESS__)
    limiti.memoria = 0;  // the sanitizer's shadow memory alone is far beyond any limit
#endif
    const std::string programma =
        LettoreAccess().programma.empty() ? ProgrammaAccanto("sorvi-mdb") : LettoreAccess().programma;
    // The reader is given the Access file and the snapshot path to write.
    const EsitoProcesso e = EseguiProgrammaLimitato({programma, fileMdb, nome}, limiti);
    // Standard error is logged on success and on failure alike.
    RegistraErrori(fileMdb, e.errori);
    if (e.avviato && !e.scaduto && e.codice == 0) {
        ::chmod(nome.c_str(), 0400);
        rimuovi.tenuto = true;
        return nome;
    }
    // Any other code, a timeout, a crash or an empty reason falls through to the generic message,
    // with the details logged through DescriviEsito.
    const std::string motivo = PrimaRiga(e.uscita);
    if (e.avviato && !e.scaduto && !motivo.empty()) {
        if (e.codice == kAccessRifiutato) throw ErroreAccess(motivo);
        if (e.codice == kSnapshotNonScritto) throw std::runtime_error(motivo);
    }
    LogHost("Lettore Access per " + fileMdb + " " + DescriviEsito(e));
    throw ErroreAccess(MessaggioAperturaFallita);
}

}  // namespace sorvi
