#include "platform/CartellaTemp.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <stdexcept>

#include "platform/FileUnico.h"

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

// The part of a temporary's name that names this process.
std::string Marca() { return "~" + std::to_string(::getpid()) + "~"; }

// Whether pid names a running process (one of another user's counts too).
bool ProcessoVivo(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

// Removes the temporaries in cartella whose process is gone: a file (or
// link) is unlinked, a folder removed with what it holds. Errors are ignored.
void RimuoviOrfani(const std::string& cartella) {
    namespace fs = std::filesystem;
    std::error_code ec;
    for (fs::directory_iterator voce(cartella, ec), fine; !ec && voce != fine; voce.increment(ec)) {
        const std::optional<pid_t> pid = ProcessoDelTemporaneo(voce->path().filename().string());
        if (!pid || *pid == ::getpid() || ProcessoVivo(*pid)) continue;
        std::error_code ignora;
        if (voce->symlink_status(ignora).type() == fs::file_type::directory)
            fs::remove_all(voce->path(), ignora);
        else
            fs::remove(voce->path(), ignora);
    }
}

// Clears cartella of orphans the first time this process uses it.
void PulisciUnaVolta(const std::string& cartella) noexcept {
    static std::mutex guardia;
    static std::set<std::string> pulite;
    try {
        const std::lock_guard<std::mutex> chiave(guardia);
        if (pulite.insert(cartella).second) RimuoviOrfani(cartella);
    } catch (...) {
        // Left for a later start.
    }
}

}  // namespace

std::string CartellaTemp() {
    const std::string cartella = Base() + "/sorvi-" + std::to_string(::getuid());
    if (::mkdir(cartella.c_str(), 0700) != 0 && errno != EEXIST)
        Rifiuta(cartella, std::strerror(errno));
    Verifica(cartella);
    PulisciUnaVolta(cartella + "/");
    return cartella + "/";
}

std::string CreaFileTemporaneo(const std::string& prima, const std::string& dopo, const std::string& cartella) {
    return CreaFileUnico(cartella.empty() ? CartellaTemp() : cartella, prima + Marca(), dopo);
}

std::string CreaCartellaTemporanea(const std::string& prima) {
    return CreaCartellaUnica(CartellaTemp(), prima + Marca(), "") + "/";
}

std::optional<pid_t> ProcessoDelTemporaneo(std::string_view nome) {
    // From the end: "~" pid "~", eight letters or digits, then what follows them.
    const std::size_t dopoPid = nome.rfind('~');
    if (dopoPid == std::string_view::npos || dopoPid == 0 || nome.size() - dopoPid - 1 < 8) return std::nullopt;
    const std::string_view casuale = nome.substr(dopoPid + 1, 8);
    const auto cifra = [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); };
    if (!std::all_of(casuale.begin(), casuale.end(), cifra)) return std::nullopt;
    const std::size_t primaPid = nome.rfind('~', dopoPid - 1);
    if (primaPid == std::string_view::npos) return std::nullopt;
    const std::string_view numero = nome.substr(primaPid + 1, dopoPid - primaPid - 1);
    pid_t pid = 0;
    const auto [fine, errore] = std::from_chars(numero.data(), numero.data() + numero.size(), pid);
    if (errore != std::errc() || fine != numero.data() + numero.size() || pid <= 0) return std::nullopt;
    return pid;
}

void ImpostaBaseCartellaTemp(const std::string& base) { BaseImpostata() = base; }

}  // namespace sorvi
