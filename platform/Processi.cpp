#include "platform/Processi.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>

extern char** environ;

namespace sorvi {

namespace {

constexpr std::chrono::milliseconds kIntervallo{50};

std::function<void(std::chrono::milliseconds)>& Pausa() {
    static std::function<void(std::chrono::milliseconds)> p;
    return p;
}

void Dormi(std::chrono::milliseconds ms) {
    if (Pausa())
        Pausa()(ms);
    else
        std::this_thread::sleep_for(ms);
}

// Starts the program; answers its pid, or -1 with errore set.
pid_t Avvia(const std::vector<std::string>& argomenti, std::string& errore) {
    if (argomenti.empty() || argomenti[0].empty()) {
        errore = "nessun programma da eseguire";
        return -1;
    }
    std::vector<char*> argv;
    argv.reserve(argomenti.size() + 1);
    for (const auto& a : argomenti) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    // The child starts with the default signal handling, whatever the host set.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t vuoto, tutti;
    sigemptyset(&vuoto);
    sigfillset(&tutti);
    posix_spawnattr_setsigmask(&attr, &vuoto);
    posix_spawnattr_setsigdefault(&attr, &tutti);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = -1;
    int r = posix_spawnp(&pid, argv[0], nullptr, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    if (r != 0) {
        errore = argomenti[0] + ": " + std::strerror(r);
        return -1;
    }
    return pid;
}

// Openers not waited for; collected at a later call so that no zombie stays.
std::mutex& MutexInSospeso() {
    static std::mutex m;
    return m;
}
std::vector<pid_t>& InSospeso() {
    static std::vector<pid_t> v;
    return v;
}

void RaccogliFiniti() {
    std::lock_guard lock(MutexInSospeso());
    auto& v = InSospeso();
    std::erase_if(v, [](pid_t p) {
        int stato;
        return ::waitpid(p, &stato, WNOHANG) != 0;
    });
}

int Codice(int stato) {
    if (WIFEXITED(stato)) return WEXITSTATUS(stato);
    if (WIFSIGNALED(stato)) return 128 + WTERMSIG(stato);
    return -1;
}

}  // namespace

EsitoProcesso EseguiProgramma(const std::vector<std::string>& argomenti,
                              const std::function<void()>& mentreAttende) {
    RaccogliFiniti();
    EsitoProcesso esito;
    pid_t pid = Avvia(argomenti, esito.errore);
    if (pid < 0) return esito;
    esito.avviato = true;
    int stato = 0;
    for (;;) {
        pid_t r = ::waitpid(pid, &stato, mentreAttende ? WNOHANG : 0);
        if (r == pid) break;
        if (r < 0) {
            if (errno == EINTR) continue;
            esito.errore = std::strerror(errno);
            return esito;
        }
        mentreAttende();
        Dormi(kIntervallo);
    }
    esito.codice = Codice(stato);
    return esito;
}

bool ApriDocumento(const std::string& file) {
    // A name starting with "-" would be read as an option.
    RaccogliFiniti();
    std::string nome = (!file.empty() && file[0] == '-') ? "./" + file : file;
    std::string errore;
    pid_t pid = Avvia({"xdg-open", nome}, errore);
    if (pid < 0) return false;
    std::lock_guard lock(MutexInSospeso());
    InSospeso().push_back(pid);
    return true;
}

void ImpostaPausaProcessi(std::function<void(std::chrono::milliseconds)> pausa) { Pausa() = std::move(pausa); }

bool NomeFileEseguibile(std::string_view nome) {
    // Programs, scripts and launchers of Windows and of this system.
    static constexpr std::array<std::string_view, 27> Eseguibili = {
        "exe", "com", "bat", "cmd", "scr", "pif", "msi", "msp", "vbs", "vbe", "js", "jse", "wsf", "wsh",
        "ps1", "hta", "cpl", "jar", "lnk", "reg", "url", "sh", "bash", "run", "bin", "appimage", "desktop"};
    // The system drops trailing blanks and dots of a name.
    while (!nome.empty() && (static_cast<unsigned char>(nome.back()) <= 32 || nome.back() == '.'))
        nome.remove_suffix(1);
    const std::size_t punto = nome.rfind('.');
    if (punto == std::string_view::npos) return false;
    std::string estensione(nome.substr(punto + 1));
    for (char& ch : estensione)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    return std::find(Eseguibili.begin(), Eseguibili.end(), estensione) != Eseguibili.end();
}

}  // namespace sorvi
