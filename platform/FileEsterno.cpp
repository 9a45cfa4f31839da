#include "platform/FileEsterno.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>

namespace sorvi {

namespace {

[[noreturn]] void Errore(int codice, const std::string& file) {
    throw std::system_error(codice, std::generic_category(), "Impossibile leggere il file " + file);
}

// Closes the descriptor on leaving.
struct Descrittore {
    int fd;
    ~Descrittore() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

std::string LeggiFileEsterno(const std::string& file, std::size_t limite) {
    // O_NONBLOCK: opening a named pipe with no writer must not wait for one.
    Descrittore d{::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
    if (d.fd < 0) Errore(errno, file);
    struct stat st {};
    if (::fstat(d.fd, &st) != 0) Errore(errno, file);
    if (!S_ISREG(st.st_mode)) Errore(EINVAL, file);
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

}  // namespace sorvi
