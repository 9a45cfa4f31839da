#include "platform/FileAtomico.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace sorvi {

namespace {

test::GuastoFile guastoFile = nullptr;

using test::Guasto;

[[noreturn]] void Errore(int codice, const std::string& cosa, const std::string& file) {
    throw std::system_error(codice, std::generic_category(), cosa + " " + file);
}

void Sincronizza(const std::string& percorso, int flag) {
    const int fd = ::open(percorso.c_str(), flag | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// The mode the new file gets: the old regular file's; under a link, the
// permissions of the regular file it names (the link itself is replaced, and
// a file only its owner reads stays so); else the usual one under the umask.
mode_t ModoFile(const std::string& file) {
    struct stat st {};
    if (::lstat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return st.st_mode & 07777;
    if (::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return st.st_mode & 0777;
    const mode_t maschera = ::umask(0);
    ::umask(maschera);
    return 0666 & ~maschera;
}

// Writes all n bytes to fd; false (errno set) when a write fails.
bool ScriviTutto(int fd, const char* dati, std::size_t n) {
    if (const int e = Guasto("scrivi")) {
        errno = e;
        return false;
    }
    while (n > 0) {
        const ssize_t k = ::write(fd, dati, n);
        if (k < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        dati += k;
        n -= static_cast<std::size_t>(k);
    }
    return true;
}

// The temporary name of a file is its name between these.
constexpr std::string_view kPrimaTemporaneo = ".", kDopoTemporaneo = ".XXXXXX";

// Opens a new file under a fresh name beside `file` (never one that existed:
// no link is followed); answers its descriptor and sets temporaneo.
int CreaAccanto(const std::string& file, std::string& temporaneo) {
    const std::filesystem::path p(file);
    const std::string cartella = p.has_parent_path() ? p.parent_path().string() + "/" : std::string();
    std::string modello =
        cartella + std::string(kPrimaTemporaneo) + p.filename().string() + std::string(kDopoTemporaneo);
    if (const int e = Guasto("crea")) Errore(e, "Impossibile creare", file);
    const int fd = ::mkostemp(modello.data(), O_CLOEXEC);
    if (fd < 0) Errore(errno, "Impossibile creare", file);
    temporaneo = std::move(modello);
    return fd;
}

}  // namespace

SostituzioneFile::SostituzioneFile(std::string file, Scarico scarico) : file_(std::move(file)), scarico_(scarico) {
    fd_ = CreaAccanto(file_, temporaneo_);
}

SostituzioneFile::~SostituzioneFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!temporaneo_.empty()) ::unlink(temporaneo_.c_str());
}

bool SostituzioneFile::Scrivi(const char* dati, std::size_t n) { return ScriviTutto(fd_, dati, n); }

void SostituzioneFile::Conferma() {
    if (::fchmod(fd_, modo_.value_or(ModoFile(file_))) != 0) Errore(errno, "Impossibile creare", file_);
    if (const int e = Guasto("sincronizza")) Errore(e, "Impossibile scrivere", file_);
    if (scarico_ == Scarico::Disco && ::fsync(fd_) != 0) Errore(errno, "Impossibile scrivere", file_);
    const int rc = ::close(fd_);
    fd_ = -1;
    if (rc != 0) Errore(errno, "Impossibile scrivere", file_);
    if (const int e = Guasto("chiudi")) Errore(e, "Impossibile scrivere", file_);
    if (const int e = Guasto("rinomina")) Errore(e, "Impossibile sostituire", file_);
    if (::rename(temporaneo_.c_str(), file_.c_str()) != 0) Errore(errno, "Impossibile sostituire", file_);
    temporaneo_.clear();
    if (scarico_ == Scarico::Disco) SincronizzaCartella(file_);
}

FileRifatto::FileRifatto(std::string file) : file_(std::move(file)) {
    std::string temporaneo;
    fd_ = CreaAccanto(file_, temporaneo);
    int errore = 0;
    if (::fchmod(fd_, ModoFile(file_)) != 0) errore = errno;
    else if (const int e = Guasto("rinomina")) errore = e;
    else if (::rename(temporaneo.c_str(), file_.c_str()) != 0) errore = errno;
    if (errore != 0) {
        ::close(fd_);
        fd_ = -1;
        ::unlink(temporaneo.c_str());
        Errore(errore, "Impossibile creare", file_);
    }
}

FileRifatto::~FileRifatto() {
    if (fd_ >= 0) ::close(fd_);
}

bool FileRifatto::Scrivi(const char* dati, std::size_t n) { return ScriviTutto(fd_, dati, n); }

std::size_t NomeMassimoSostituibile(const std::string& cartella) {
    const long limite = ::pathconf(cartella.empty() ? "." : cartella.c_str(), _PC_NAME_MAX);
    const std::size_t nome = limite > 0 ? static_cast<std::size_t>(limite) : 255;
    const std::size_t aggiunta = kPrimaTemporaneo.size() + kDopoTemporaneo.size();
    return nome > aggiunta ? nome - aggiunta : 0;
}

void SostituisciFile(const std::string& file, const std::string& testo) {
    SostituzioneFile s(file);
    if (!s.Scrivi(testo.data(), testo.size())) Errore(errno, "Impossibile scrivere", file);
    s.Conferma();
}

bool SpostaSenzaSovrascrivere(const std::string& da, const std::string& a) {
    if (::renameat2(AT_FDCWD, da.c_str(), AT_FDCWD, a.c_str(), RENAME_NOREPLACE) == 0) return true;
    int errore = errno;
    if (errore == EINVAL || errore == ENOSYS || errore == EOPNOTSUPP) {
        // A file system without the no-replace rename: a hard link fails as well when `a` exists.
        if (::link(da.c_str(), a.c_str()) == 0) {
            ::unlink(da.c_str());
            return true;
        }
        errore = errno;
    }
    if (errore == EEXIST) return false;
    throw std::system_error(errore, std::generic_category(), a);
}

void test::ImpostaGuastoFile(GuastoFile guasto) { guastoFile = guasto; }

int test::Guasto(const char* passo) { return guastoFile ? guastoFile(passo) : 0; }

void SincronizzaFile(const std::string& file) { Sincronizza(file, O_RDONLY); }

void SincronizzaCartella(const std::filesystem::path& file) {
    Sincronizza(file.has_parent_path() ? file.parent_path().string() : ".", O_RDONLY | O_DIRECTORY);
}

}  // namespace sorvi
