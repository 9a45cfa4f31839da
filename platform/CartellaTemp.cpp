#include "platform/CartellaTemp.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace sorvi {

namespace {

std::string& BaseImpostata() {
    static std::string b;
    return b;
}

std::string Base() {
    std::string b = BaseImpostata();
    if (b.empty()) {
        const char* t = std::getenv("TMPDIR");
        b = (t && *t) ? t : "/tmp";
    }
    while (!b.empty() && b.back() == '/') b.pop_back();
    return b;
}

[[noreturn]] void Rifiuta(const std::string& cartella, const std::string& perche) {
    throw std::runtime_error("Cartella temporanea non utilizzabile: " + cartella + " (" + perche + ")");
}

// Opens the folder without following a link and checks what it is.
void Verifica(const std::string& cartella) {
    int fd = ::open(cartella.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        int e = errno;
        Rifiuta(cartella, e == ELOOP || e == ENOTDIR ? "non è una cartella" : std::strerror(e));
    }
    struct stat st {};
    int r = ::fstat(fd, &st);
    ::close(fd);
    if (r != 0) Rifiuta(cartella, std::strerror(errno));
    if (st.st_uid != ::getuid()) Rifiuta(cartella, "appartiene a un altro utente");
    if ((st.st_mode & 077) != 0) Rifiuta(cartella, "accessibile ad altri utenti");
}

}  // namespace

std::string CartellaTemp() {
    const std::string cartella = Base() + "/sorvi-" + std::to_string(::getuid());
    if (::mkdir(cartella.c_str(), 0700) != 0 && errno != EEXIST)
        Rifiuta(cartella, std::strerror(errno));
    Verifica(cartella);
    return cartella + "/";
}

void ImpostaBaseCartellaTemp(const std::string& base) { BaseImpostata() = base; }

}  // namespace sorvi
