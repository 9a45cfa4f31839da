#include "platform/BloccoFile.h"
#include "platform/FileEsterno.h"
#include "platform/Pausa.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace sorvi {

namespace {

constexpr std::chrono::milliseconds kPasso{10};

[[noreturn]] void Errore(int codice, const std::string& file) {
    throw std::system_error(codice, std::generic_category(), "Impossibile bloccare " + file);
}

}  // namespace

BloccoFile::BloccoFile(const std::string& file) {
    const std::string nome = NomeBlocco(file);
    // Read-only is enough for flock, so a lock file made by another user
    // still serves; a link under its name is not followed, a FIFO not waited on.
    fd_ = ::open(nome.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd_ < 0) Errore(errno == ELOOP ? EINVAL : errno, file);
    struct stat st {};
    int errore = ::fstat(fd_, &st) != 0 ? errno : S_ISREG(st.st_mode) ? 0 : EINVAL;
    // The waits are counted in steps, not read from a clock: a test's pause
    // (Pausa.h) gives up after as many tries as a real wait would.
    VersioneFile vista = VersioneDi(file);
    std::chrono::milliseconds fermo{0}, tutto{0};
    while (errore == 0) {
        if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return;
        errore = errno;
        if (errore == EINTR) {
            errore = 0;
            continue;
        }
        if (errore != EWOULDBLOCK) break;
        // Another holder saved meanwhile: it is busy, not stuck.
        if (const VersioneFile ora = VersioneDi(file); ora != vista) {
            vista = ora;
            fermo = std::chrono::milliseconds{0};
        }
        if (fermo >= AttesaMassimaBlocco || tutto >= AttesaMassimaTotale) break;
        errore = 0;
        Pausa(kPasso);
        fermo += kPasso;
        tutto += kPasso;
    }
    ::close(fd_);
    fd_ = -1;
    Errore(errore, file);
}

BloccoFile::~BloccoFile() {
    // Closing the only descriptor of the open file lets go of the lock.
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace sorvi
