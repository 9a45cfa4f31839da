/*
 * Reads files from outside the program without blocking and without overrunning memory. Each
 * reader opens non-blocking, checks through fstat on the open descriptor that it holds a regular
 * file, and reads against a byte limit checked both before and during the read. Descrittore owns
 * each descriptor, so a throw from Errore closes it on the way out. The in-folder reader and the
 * removal share CartellaDelPasso, which walks the relative path one step at a time with openat and
 * O_NOFOLLOW. Failures are std::system_error in the generic category, which
 * LeggiFileEsternoSePresente and NonFileDellaCartella sort by errno.
 */
#include "platform/FileEsterno.h"
#include "platform/FileAtomico.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>
#include <utility>

namespace sorvi {

namespace {

[[noreturn]] void Errore(int codice, const std::string& file) {
    throw std::system_error(codice, std::generic_category(), "Impossibile leggere il file " + file);
}

// Closes the descriptor on leaving.
struct Descrittore {
    int fd;
    explicit Descrittore(int f) : fd(f) {}
    // Moving leaves the source at -1, so only one destructor closes the descriptor;
    // CartellaDelPasso relies on this to return its folder.
    Descrittore(Descrittore&& d) noexcept : fd(std::exchange(d.fd, -1)) {}
    Descrittore& operator=(Descrittore&&) = delete;
    ~Descrittore() {
        if (fd >= 0) ::close(fd);
    }
};

// O_NONBLOCK: opening a named pipe with no writer must not wait for one.
constexpr int FlagLettura = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;

// The content of the file open on d, named file in messages.
std::string LeggiAperto(const Descrittore& d, const std::string& file, std::size_t limite);

}  // namespace

std::string LeggiFileEsterno(const std::string& file, std::size_t limite) {
    const Descrittore d{::open(file.c_str(), FlagLettura)};
    if (d.fd < 0) Errore(errno, file);
    return LeggiAperto(d, file, limite);
}

std::optional<std::string> LeggiFileEsternoSePresente(const std::string& file, std::size_t limite) {
    try {
        return LeggiFileEsterno(file, limite);
    } catch (const std::system_error& e) {
        const int errore = e.code().value();
        // ENOENT means nothing is there, and EINVAL means LeggiAperto found something other than a
        // regular file; EFBIG and every other error are rethrown.
        if (e.code().category() == std::generic_category() && (errore == ENOENT || errore == EINVAL))
            return std::nullopt;
        throw;
    }
}

std::string LeggiInizioFileEsterno(const std::string& file, std::size_t quanti) {
    const Descrittore d{ApriFileEsterno(file)};
    // The buffer is sized to quanti up front and cut down to what was read; a shorter file ends
    // when read answers 0, so no size limit is needed.
    std::string dati(quanti, '\0');
    std::size_t letti = 0;
    while (letti < quanti) {
        const ssize_t n = ::read(d.fd, dati.data() + letti, quanti - letti);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) Errore(errno, file);
        if (n == 0) break;
        letti += static_cast<std::size_t>(n);
    }
    dati.resize(letti);
    return dati;
}

int ApriFileEsterno(const std::string& file) {
    Descrittore d{::open(file.c_str(), FlagLettura)};
    if (d.fd < 0) Errore(errno, file);
    struct stat st {};
    if (::fstat(d.fd, &st) != 0) Errore(errno, file);
    // The check runs on the open descriptor rather than the name, so a name swapped after the open
    // cannot pass it.
    if (!S_ISREG(st.st_mode)) Errore(EINVAL, file);
    // Ownership passes to the caller; d is left at -1, so its destructor closes nothing.
    return std::exchange(d.fd, -1);
}

namespace {

// The folder holding the last step of `relativo` ("/"-separated, inside
// `cartella`), reached without following a link below `cartella`; that step
// in `ultimo`. Throws as LeggiFileInCartella, naming the file.
Descrittore CartellaDelPasso(const std::string& cartella, const std::string& relativo, std::string& ultimo) {
    const std::string file = cartella + relativo;
    Descrittore dir{::open(cartella.empty() ? "." : cartella.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (dir.fd < 0) Errore(errno, file);
    std::size_t da = 0;
    for (;;) {
        const std::size_t barra = relativo.find('/', da);
        // For "a/b/c.txt", "a" and then "b" are opened in turn, and "c.txt" comes back in ultimo
        // with dir open on b.
        std::string passo = relativo.substr(da, barra == std::string::npos ? std::string::npos : barra - da);
        if (passo == "." || passo == "..") Errore(EINVAL, file);
        if (barra == std::string::npos) {
            ultimo = std::move(passo);
            return dir;
        }
        da = barra + 1;
        // Empty steps, from "a//b" or a leading "/", stay in the same folder; an empty last step,
        // as in "a/", gives an empty ultimo.
        if (passo.empty()) continue;
        Descrittore sotto{::openat(dir.fd, passo.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
        if (sotto.fd < 0) Errore(errno, file);
        // The swap moves the new folder into dir; the old one ends up in sotto, whose destructor
        // closes it at the end of the pass.
        std::swap(dir.fd, sotto.fd);
    }
}

}  // namespace

std::string LeggiFileInCartella(const std::string& cartella, const std::string& relativo, std::size_t limite) {
    std::string nome;
    const Descrittore dir = CartellaDelPasso(cartella, relativo, nome);
    // O_NOFOLLOW on the last step makes a link in the file's place fail instead of being read.
    const Descrittore d{::openat(dir.fd, nome.c_str(), FlagLettura | O_NOFOLLOW)};
    if (d.fd < 0) Errore(errno, cartella + relativo);
    return LeggiAperto(d, cartella + relativo, limite);
}

void RimuoviFileInCartella(const std::string& cartella, const std::string& relativo) {
    std::string nome;
    std::optional<Descrittore> dir;
    try {
        dir.emplace(CartellaDelPasso(cartella, relativo, nome));
    } catch (const std::system_error& e) {
        // No folder on the way, or a link or a file in a folder's place: nothing a reader reaches.
        const int errore = e.code().value();
        // An EINVAL from a "." or ".." step is not in this list, so it is still thrown.
        if (errore == ENOENT || errore == ENOTDIR || errore == ELOOP) return;
        throw;
    }
    if (nome.empty()) Errore(EINVAL, cartella + relativo);
    // A flag of 0 removes any entry that is not a folder, including a link itself; ENOENT counts
    // as already done.
    if (::unlinkat(dir->fd, nome.c_str(), 0) == 0 || errno == ENOENT) return;
    throw std::system_error(errno, std::generic_category(), "Impossibile rimuovere " + cartella + relativo);
}

VersioneFile VersioneDi(const std::string& file) {
    struct stat st {};
    // A failed stat gives the all-zero version that stands for "nothing is there".
    if (::stat(file.c_str(), &st) != 0) return {};
    return {st.st_dev, st.st_ino, st.st_size, st.st_mtim};
}

bool NonFileDellaCartella(const std::system_error& e) {
    if (e.code().category() != std::generic_category()) return false;
    const int errore = e.code().value();
    // EINVAL covers both a name that is not a regular file and a "." or ".." step.
    return errore == ELOOP || errore == ENOTDIR || errore == EINVAL;
}

namespace {

std::string LeggiAperto(const Descrittore& d, const std::string& file, std::size_t limite) {
    if (const int e = test::Guasto("leggi")) Errore(e, file);
    struct stat st {};
    if (::fstat(d.fd, &st) != 0) Errore(errno, file);
    if (!S_ISREG(st.st_mode)) Errore(EINVAL, file);
    // The size is checked before reserving, so the reservation never exceeds limite.
    if (static_cast<std::uintmax_t>(st.st_size) > limite) Errore(EFBIG, file);
    std::string dati;
    dati.reserve(static_cast<std::size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(d.fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            Errore(errno, file);
        }
        if (n == 0) break;
        // The file may grow while it is read.
        if (dati.size() + static_cast<std::size_t>(n) > limite) Errore(EFBIG, file);
        dati.append(buf, static_cast<std::size_t>(n));
    }
    return dati;
}

}  // namespace

}  // namespace sorvi
