// A host process with no display at all (no DISPLAY, WAYLAND_DISPLAY or
// QT_QPA_PLATFORM): messages, the clipboard and windows must not abort it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/CartellaProva.h"

extern char** environ;

namespace sorvi::prova {
namespace {

using ::testing::HasSubstr;

struct Uscita {
    bool normale = false;  // ended by itself with exit()
    int codice = -1;
    std::string testo;     // stdout and stderr
};

// Runs argomenti with this process's environment minus every display
// variable, HOME and XDG_DATA_HOME set to `casa`; waits at most two minutes
// (then kills it: not a normal end).
Uscita EseguiSenzaSchermo(const std::vector<std::string>& argomenti, const std::string& casa) {
    std::vector<std::string> ambiente;
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        const std::string nome = v.substr(0, v.find('='));
        if (nome == "DISPLAY" || nome == "WAYLAND_DISPLAY" || nome == "QT_QPA_PLATFORM" || nome == "HOME" ||
            nome == "XDG_DATA_HOME")
            continue;
        ambiente.push_back(v);
    }
    ambiente.push_back("HOME=" + casa);
    ambiente.push_back("XDG_DATA_HOME=" + casa + "/dati");
    std::vector<char*> envp, argv;
    for (auto& v : ambiente) envp.push_back(v.data());
    envp.push_back(nullptr);
    std::vector<std::string> copia = argomenti;
    for (auto& a : copia) argv.push_back(a.data());
    argv.push_back(nullptr);

    const std::string uscita = casa + "/uscita.txt";
    posix_spawn_file_actions_t azioni;
    posix_spawn_file_actions_init(&azioni);
    posix_spawn_file_actions_addopen(&azioni, 1, uscita.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&azioni, 1, 2);
    pid_t pid = -1;
    const int r = posix_spawn(&pid, argv[0], &azioni, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&azioni);
    Uscita u;
    if (r != 0) {
        u.testo = std::strerror(r);
        return u;
    }
    int stato = 0;
    const auto limite = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (::waitpid(pid, &stato, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > limite) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &stato, 0);
            u.testo = "(killed: still running after two minutes)\n";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    u.normale = WIFEXITED(stato) && u.testo.empty();
    u.codice = WIFEXITED(stato) ? WEXITSTATUS(stato) : 128 + WTERMSIG(stato);
    u.testo += CartellaProva::Leggi(uscita);
    return u;
}

std::string Programma(const char* nome) { return std::string(SORVI_BIN_DIR) + "/" + nome; }

TEST(SenzaSchermo, DamagedListMessageClipboardAndWindowsEndNormally) {
    CartellaProva dir;
    const std::string rotto = dir.Scrivi("rotto.sqlite", std::string(4096, '\x5a'));
    const Uscita u = EseguiSenzaSchermo({Programma("sorvi-prova-senza-schermo"), rotto, dir.Percorso()}, dir.Percorso());
    ASSERT_TRUE(u.normale) << u.testo;
    EXPECT_EQ(u.codice, 0) << u.testo;
    // The message went to the log with its text, the clipboard was skipped, no window shown.
    EXPECT_THAT(u.testo, HasSubstr("non mostrato (nessuno schermo)"));
    EXPECT_THAT(u.testo, HasSubstr("appunti non disponibili"));
    EXPECT_THAT(u.testo, HasSubstr("password_criptata 0"));
    EXPECT_THAT(u.testo, HasSubstr("Finestra Preferiti non mostrata"));
}

TEST(SenzaSchermo, DemoHostOnADamagedListPrintsTheErrorAndEndsWithZero) {
    CartellaProva dir;
    const std::string rotto = dir.Scrivi("rotto.sqlite", std::string(4096, '\x5a'));
    const Uscita u = EseguiSenzaSchermo({Programma("sorvi-host"), "--listino", rotto}, dir.Percorso());
    ASSERT_TRUE(u.normale) << u.testo;
    EXPECT_EQ(u.codice, 0) << u.testo;
    EXPECT_THAT(u.testo, HasSubstr("non mostrato (nessuno schermo)"));
}

}  // namespace
}  // namespace sorvi::prova
