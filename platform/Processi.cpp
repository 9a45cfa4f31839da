/*
 * Runs external programs and reports how they ended. EseguiProgramma spawns through the PATH and
 * waits, with a callback between pauses when one is given. EseguiProgrammaLimitato forks, limits
 * the child's resources, and gathers its output and errors through non-blocking pipes until it
 * exits or its time runs out. ApriDocumento starts xdg-open without waiting and keeps the pid in a
 * mutex-guarded list, which each later launch reaps first. Codice folds a wait status into one
 * number, and DescriviEsito turns that number into text.
 */
#include "platform/Processi.h"
#include "platform/Pausa.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>

extern char** environ;

namespace sorvi {

namespace {

// The pause between two looks at a running child, and the poll timeout on its pipes.
constexpr std::chrono::milliseconds kIntervallo{50};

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
    // posix_spawnp searches PATH for a name without "/". It answers an error number rather than
    // setting errno, so r feeds strerror.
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
    // waitpid answers 0 while a child still runs, so only those stay. A finished child (its pid)
    // or one no longer waitable (-1) is dropped.
    std::erase_if(v, [](pid_t p) {
        int stato;
        return ::waitpid(p, &stato, WNOHANG) != 0;
    });
}

// An exit code passes unchanged. A death by signal becomes 128 plus the signal, so SIGKILL (9)
// gives 137. Anything else gives -1.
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
        // Without a callback, waitpid blocks until the child ends. With one, WNOHANG answers 0 at
        // once, and the loop calls back and pauses 50 ms.
        pid_t r = ::waitpid(pid, &stato, mentreAttende ? WNOHANG : 0);
        if (r == pid) break;
        if (r < 0) {
            // A wait broken by a signal is tried again. Any other failure leaves codice unset,
            // with the reason in errore.
            if (errno == EINTR) continue;
            esito.errore = std::strerror(errno);
            return esito;
        }
        mentreAttende();
        Pausa(kIntervallo);
    }
    esito.codice = Codice(stato);
    return esito;
}

namespace {

// In the child between fork and exec: only calls that are safe there.
[[noreturn]] void AvviaLimitato(char* const* argv, const LimitiProcesso& limiti, int scrittura, int errori,
                                int nulla) {
    ::dup2(nulla, STDIN_FILENO);
    ::dup2(scrittura, STDOUT_FILENO);
    ::dup2(errori, STDERR_FILENO);
    const rlimit nessunCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &nessunCore);
    if (limiti.memoria > 0) {
        // Soft and hard limits are set alike, so the child cannot raise them again.
        const rlimit m{static_cast<rlim_t>(limiti.memoria), static_cast<rlim_t>(limiti.memoria)};
        ::setrlimit(RLIMIT_AS, &m);
    }
    if (limiti.cpu.count() > 0) {
        const auto s = static_cast<rlim_t>(limiti.cpu.count());
        const rlimit c{s, s + 1};  // SIGXCPU at the soft limit, SIGKILL one second later
        ::setrlimit(RLIMIT_CPU, &c);
    }
    // The default signal handling, whatever the host set.
    struct sigaction predefinita {};
    predefinita.sa_handler = SIG_DFL;
    // Numbering starts at 1 because 0 is not a signal. sigaction fails for SIGKILL and SIGSTOP,
    // which cannot be changed, and the loop goes on.
    for (int s = 1; s < NSIG; ++s) ::sigaction(s, &predefinita, nullptr);
    sigset_t vuoto;
    sigemptyset(&vuoto);
    ::sigprocmask(SIG_SETMASK, &vuoto, nullptr);
    ::execv(argv[0], argv);
    ::_exit(127);
}

// Reads what is ready on fd into uscita (up to max bytes kept); false at its
// end. At most 64 KiB a call: a child that writes without pause still leaves
// its parent time to watch the clock.
bool LeggiPronto(int fd, std::string& uscita, std::size_t max) {
    char buf[4096];
    // Sixteen reads of 4 KiB make the 64 KiB cap.
    for (int volte = 0; volte < 16; ++volte) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) {
            // Bytes past max are read and thrown away, so the pipe still drains. With max 10 and 8
            // already kept, a 4096-byte read keeps 2.
            const std::size_t k = std::min(static_cast<std::size_t>(n), max - std::min(max, uscita.size()));
            uscita.append(buf, k);
            continue;
        }
        if (n == 0) return false;
        if (errno == EINTR) continue;
        // An empty non-blocking pipe gives EAGAIN: still open, nothing more for now. Any other
        // error counts as closed.
        return errno == EAGAIN || errno == EWOULDBLOCK;
    }
    return true;
}

}  // namespace

EsitoProcesso EseguiProgrammaLimitato(const std::vector<std::string>& argomenti, const LimitiProcesso& limiti,
                                      std::size_t maxUscita, std::size_t maxErrori) {
    RaccogliFiniti();
    EsitoProcesso esito;
    // The child uses execv, which does not search PATH, so only a name holding "/" is run.
    if (argomenti.empty() || argomenti[0].find('/') == std::string::npos) {
        esito.errore = "nessun programma da eseguire";
        return esito;
    }
    std::vector<char*> argv;
    for (const auto& a : argomenti) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // Standard output and standard error, each through its own pipe.
    int tubo[2], tuboErrori[2];
    // With O_CLOEXEC no pipe end reaches the program run, except the dup2 copies on 0-2, which
    // lose the flag.
    if (::pipe2(tubo, O_CLOEXEC) != 0) {
        esito.errore = std::strerror(errno);
        return esito;
    }
    if (::pipe2(tuboErrori, O_CLOEXEC) != 0) {
        esito.errore = std::strerror(errno);
        ::close(tubo[0]);
        ::close(tubo[1]);
        return esito;
    }
    const int nulla = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const pid_t pid = ::fork();
    if (pid == 0) AvviaLimitato(argv.data(), limiti, tubo[1], tuboErrori[1], nulla);
    // errno is saved before the closes below can change it, for the message when fork failed.
    const int erroreFork = errno;
    ::close(tubo[1]);
    ::close(tuboErrori[1]);
    if (nulla >= 0) ::close(nulla);
    struct Letture {
        int fd;
        std::string& testo;
        std::size_t max;
        bool aperto = true;
    };
    std::array<Letture, 2> letture{{{tubo[0], esito.uscita, maxUscita}, {tuboErrori[0], esito.errori, maxErrori}}};
    const auto chiudi = [&letture] {
        for (const Letture& l : letture) ::close(l.fd);
    };
    if (pid < 0) {
        chiudi();
        esito.errore = std::strerror(erroreFork);
        return esito;
    }
    // Non-blocking, so reading a pipe with nothing ready answers EAGAIN instead of stalling the
    // loop.
    for (const Letture& l : letture) ::fcntl(l.fd, F_SETFL, ::fcntl(l.fd, F_GETFL) | O_NONBLOCK);
    esito.avviato = true;
    // A zero duration sets no time limit: the check below runs only when durata is positive.
    const auto fine = std::chrono::steady_clock::now() + limiti.durata;
    int stato = 0;
    for (;;) {
        std::array<pollfd, 2> attese{};
        nfds_t n = 0;
        for (const Letture& l : letture)
            if (l.aperto) attese[n++] = pollfd{l.fd, POLLIN, 0};
        // poll waits up to 50 ms for data on the pipes still open. Once both are closed, the loop
        // only pauses between looks at the child.
        if (n > 0)
            ::poll(attese.data(), n, static_cast<int>(kIntervallo.count()));
        else
            Pausa(kIntervallo);
        for (Letture& l : letture)
            if (l.aperto) l.aperto = LeggiPronto(l.fd, l.testo, l.max);
        // The pipes are drained before each look at the child, so output written just before it
        // ends is kept.
        const pid_t r = ::waitpid(pid, &stato, WNOHANG);
        if (r == pid) break;
        if (r < 0 && errno != EINTR) {
            // Lost track of the child (the host reaps them itself): no outcome to trust.
            esito.errore = std::strerror(errno);
            chiudi();
            return esito;
        }
        // On timeout the child is killed and reaped with a blocking wait, so no zombie stays, and
        // codice then reads 137.
        if (limiti.durata.count() > 0 && std::chrono::steady_clock::now() >= fine) {
            ::kill(pid, SIGKILL);
            while (::waitpid(pid, &stato, 0) < 0 && errno == EINTR) {
            }
            esito.scaduto = true;
            break;
        }
    }
    // One last read of what is left in the pipes after the child ended, at most 64 KiB more per
    // pipe.
    for (Letture& l : letture)
        if (l.aperto) LeggiPronto(l.fd, l.testo, l.max);
    chiudi();
    esito.codice = Codice(stato);
    return esito;
}

std::string ProgrammaAccanto(const std::string& nome) {
    Dl_info info{};
    // dladdr finds the file holding this very function, so the name is resolved beside that
    // library or program, not in the working folder. On failure the answer is empty.
    if (::dladdr(reinterpret_cast<void*>(&ProgrammaAccanto), &info) == 0 || !info.dli_fname) return {};
    const std::filesystem::path qui = std::filesystem::weakly_canonical(info.dli_fname);
    return (qui.parent_path() / nome).string();
}

std::string DescriviEsito(const EsitoProcesso& e) {
    if (!e.avviato) return "non avviato (" + e.errore + ")";
    if (e.scaduto) return "fermato dopo il tempo massimo";
    // Any code above 128 is described as a signal, as Codice builds them, even if a program exited
    // with that code itself.
    if (e.codice > 128) return "terminato dal segnale " + std::to_string(e.codice - 128);
    return "terminato con codice " + std::to_string(e.codice);
}

bool ApriDocumento(const std::string& file) {
    // A name starting with "-" would be read as an option.
    RaccogliFiniti();
    // "-x.pdf" becomes "./-x.pdf".
    std::string nome = (!file.empty() && file[0] == '-') ? "./" + file : file;
    std::string errore;
    pid_t pid = Avvia({"xdg-open", nome}, errore);
    if (pid < 0) return false;
    // The pid is kept so a later call can reap it, instead of being waited for here.
    std::lock_guard lock(MutexInSospeso());
    InSospeso().push_back(pid);
    return true;
}

bool NomeFileEseguibile(std::string_view nome) {
    // Programs, scripts and launchers of Windows and of this system.
    static constexpr std::array<std::string_view, 27> Eseguibili = {
        "exe", "com", "bat", "cmd", "scr", "pif", "msi", "msp", "vbs", "vbe", "js", "jse", "wsf", "wsh",
        "ps1", "hta", "cpl", "jar", "lnk", "reg", "url", "sh", "bash", "run", "bin", "appimage", "desktop"};
    // The system drops trailing blanks and dots of a name.
    while (!nome.empty() && (static_cast<unsigned char>(nome.back()) <= 32 || nome.back() == '.'))
        nome.remove_suffix(1);
    // After trimming, "Setup.EXE. " reads as "Setup.EXE". The last dot gives "EXE", lowered to
    // "exe", which matches. A name with no dot is never executable.
    const std::size_t punto = nome.rfind('.');
    if (punto == std::string_view::npos) return false;
    std::string estensione(nome.substr(punto + 1));
    for (char& ch : estensione)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    return std::find(Eseguibili.begin(), Eseguibili.end(), estensione) != Eseguibili.end();
}

}  // namespace sorvi
