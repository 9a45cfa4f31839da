#include "foundation/FileListino.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace sorvi {

namespace {

[[noreturn]] void ErroreFile(const std::string& cosa, const std::string& file, int errore) {
    throw std::system_error(errore, std::generic_category(), cosa + " " + file);
}

// Writes testo whole to fd; false on any failure (errno set).
bool ScriviTutto(int fd, const std::string& testo) {
    const char* p = testo.data();
    std::size_t resta = testo.size();
    while (resta > 0) {
        const ssize_t n = ::write(fd, p, resta);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        resta -= static_cast<std::size_t>(n);
    }
    return true;
}

// The mode a newly made file gets: the old file's, or the usual one under the umask.
mode_t ModoFile(const std::string& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) == 0) return st.st_mode & 07777;
    const mode_t maschera = ::umask(0);
    ::umask(maschera);
    return 0666 & ~maschera;
}



void Sincronizza(const std::string& percorso, int flag) {
    const int fd = ::open(percorso.c_str(), flag | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

bool EsisteVoce(const std::filesystem::path& p) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(p, ec));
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

void SincronizzaFile(const std::string& file) { Sincronizza(file, O_RDONLY); }

void SincronizzaCartella(const std::filesystem::path& file) {
    Sincronizza(file.has_parent_path() ? file.parent_path().string() : ".", O_RDONLY | O_DIRECTORY);
}

FileTemporaneo::~FileTemporaneo() {
    if (nome_.empty()) return;
    ::unlink(nome_.c_str());
    ::unlink((nome_ + "-journal").c_str());
}

// Replaces file with testo at once: a temporary in the same folder, flushed
// and renamed over it. On failure the temporary is removed and the old file
// stays; throws std::system_error.
void SostituisciFile(const std::string& file, const std::string& testo) {
    std::string modello = file + ".XXXXXX";
    const int fd = ::mkstemp(modello.data());
    if (fd < 0) ErroreFile("Impossibile creare", file, errno);
    auto fallito = [&](const char* cosa) {
        const int e = errno;
        ::close(fd);
        ::unlink(modello.c_str());
        ErroreFile(cosa, file, e);
    };
    if (::fchmod(fd, ModoFile(file)) != 0) fallito("Impossibile creare");
    if (!ScriviTutto(fd, testo)) fallito("Impossibile scrivere");
    if (::fsync(fd) != 0) fallito("Impossibile scrivere");
    if (::close(fd) != 0) {
        const int e = errno;
        ::unlink(modello.c_str());
        ErroreFile("Impossibile scrivere", file, e);
    }
    if (::rename(modello.c_str(), file.c_str()) != 0) {
        const int e = errno;
        ::unlink(modello.c_str());
        ErroreFile("Impossibile sostituire", file, e);
    }
}

}  // namespace sorvi
