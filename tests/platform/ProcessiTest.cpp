/*
 * Exercises the process runner. It checks exit codes, including 128 plus the signal number for a
 * killed child, and that arguments are handed over literally with no shell expansion. It checks
 * failure to start, a callback invoked between waits, and the document opener found on PATH. It
 * also checks the limited runner, with its bounded output and its resource limits. Some tests
 * redirect global state, namely the pause hook and PATH, and put it back before they finish.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/Pausa.h"
#include "platform/Processi.h"
#include "tests/support/CartellaProva.h"

using namespace sorvi;
using sorvi::prova::CartellaProva;

TEST(Processi, ExitCodes) {
    const std::pair<const char*, int> casi[] = {
        {"exit 0", 0}, {"exit 3", 3}, {"exit 255", 255}, {"kill -TERM $$", 128 + 15},
    };
    for (auto [script, codice] : casi) {
        EsitoProcesso e = EseguiProgramma({"/bin/sh", "-c", script});
        EXPECT_TRUE(e.avviato) << script;
        EXPECT_EQ(e.codice, codice) << script;
    }
}

TEST(Processi, ArgumentsArePassedLiterally) {
    CartellaProva dir;
    const std::string uscita = dir.File("argomenti.txt");
    const std::vector<std::string> argomenti = {";", "$(touch " + dir.File("iniettato") + ")", "a b", "", "*",
                                                "'\"", "x;rm -rf y"};
    // The script writes each argument on its own line into the file named by $0. Any expansion,
    // splitting or globbing would change the output or create the "iniettato" file.
    std::vector<std::string> comando = {"/bin/sh", "-c", "printf '%s\\n' \"$@\" > \"$0\"", uscita};
    comando.insert(comando.end(), argomenti.begin(), argomenti.end());
    EsitoProcesso e = EseguiProgramma(comando);
    ASSERT_TRUE(e.avviato) << e.errore;
    EXPECT_EQ(e.codice, 0);
    std::string atteso;
    for (const auto& a : argomenti) atteso += a + "\n";
    EXPECT_EQ(CartellaProva::Leggi(uscita), atteso);
    EXPECT_FALSE(std::filesystem::exists(dir.File("iniettato")));
}

TEST(Processi, MissingProgramDoesNotStart) {
    const std::vector<std::vector<std::string>> casi = {
        {"/non/esiste/programma"}, {"programma-che-non-esiste;ls"}, {}, {""},
    };
    for (const auto& c : casi) {
        bool chiamato = false;
        EsitoProcesso e = EseguiProgramma(c, [&] { chiamato = true; });
        EXPECT_FALSE(e.avviato) << (c.empty() ? "<vuoto>" : c[0]);
        EXPECT_FALSE(e.errore.empty());
        EXPECT_FALSE(chiamato);
    }
}

TEST(Processi, CallbackRunsWhileWaiting) {
    CartellaProva dir;
    const std::string segnale = dir.File("via");
    std::vector<std::chrono::milliseconds> pause;
    // The pause hook records each requested wait and only yields, so the test runs fast. The
    // checks below expect exactly one pause per callback call, each of positive length.
    test::ImpostaPausa([&](std::chrono::milliseconds ms) {
        pause.push_back(ms);
        std::this_thread::yield();
    });
    // The program ends only after the callback has run at least once.
    int chiamate = 0;
    EsitoProcesso e = EseguiProgramma({"/bin/sh", "-c", "while [ ! -e \"$0\" ]; do :; done; exit 7", segnale},
                                      [&] {
                                          // Creating the file on the first call is what lets the
                                          // child's loop end with code 7.
                                          if (++chiamate == 1) std::ofstream(segnale) << "1";
                                      });
    test::ImpostaPausa(nullptr);
    EXPECT_TRUE(e.avviato);
    EXPECT_EQ(e.codice, 7);
    EXPECT_GE(chiamate, 1);
    EXPECT_EQ(pause.size(), static_cast<std::size_t>(chiamate));
    for (auto p : pause) EXPECT_GT(p.count(), 0);
}

namespace {

// Puts PATH on a folder of our own for one test.
class PathProva {
public:
    explicit PathProva(const std::string& path) {
        const char* v = std::getenv("PATH");
        vecchio_ = v ? v : "";
        ::setenv("PATH", path.c_str(), 1);
    }
    // Restores the saved PATH; an unset PATH was stored as an empty string and comes back empty.
    ~PathProva() { ::setenv("PATH", vecchio_.c_str(), 1); }

private:
    std::string vecchio_;
};

}  // namespace

TEST(Processi, ApriDocumentoRunsOpenerWithTheFileAlone) {
    CartellaProva dir;
    const std::string uscita = dir.File("aperto.txt");
    // The script writes to a .tmp file and then moves it, so the polling loop below never reads a
    // half-written answer.
    const std::string opener = dir.Scrivi("xdg-open",
                                          "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"" + uscita +
                                              ".tmp\"\n/bin/mv \"" + uscita + ".tmp\" \"" + uscita + "\"\n");
    ::chmod(opener.c_str(), 0755);
    // With PATH on the test folder, the script written above is the only opener ApriDocumento can
    // find.
    PathProva path(dir.Percorso());

    ASSERT_TRUE(ApriDocumento("-a b;$(c).txt"));
    // The opener is not waited for: look for its answer (it finishes at once).
    for (int i = 0; i < 1000 && !std::filesystem::exists(uscita); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The script prints the argument count and then each argument: exactly one argument arrives,
    // and the name starting with '-' comes prefixed with "./".
    EXPECT_EQ(CartellaProva::Leggi(uscita), "1\n./-a b;$(c).txt\n");
}

TEST(Processi, ApriDocumentoWithoutOpener) {
    CartellaProva dir;
    PathProva path(dir.Percorso());
    EXPECT_FALSE(ApriDocumento("/tmp/a.txt"));
}

// The child's standard error goes to its own bounded buffer, never to ours,
// however much it writes; the wall clock still holds while it writes.
TEST(ProcessiLimitati, StandardErrorIsKeptApartAndBounded) {
    using namespace std::chrono_literals;
    const EsitoProcesso e =
        EseguiProgrammaLimitato({"/bin/sh", "-c", "echo uscita; echo avviso >&2; yes errore >&2"}, {0, 0s, 500ms}, 64, 20);
    EXPECT_TRUE(e.scaduto);
    EXPECT_EQ(e.uscita, "uscita\n");
    EXPECT_EQ(e.errori, "avviso\nerrore\nerrore");  // 20 bytes
    // With the default limits and sizes, only standard error is captured here, and standard output
    // stays empty.
    const EsitoProcesso breve = EseguiProgrammaLimitato({"/bin/sh", "-c", "echo solo >&2; exit 4"}, {});
    EXPECT_EQ(breve.codice, 4);
    EXPECT_EQ(breve.uscita, "");
    EXPECT_EQ(breve.errori, "solo\n");
}

TEST(ProcessiLimitati, OutputExitCodesAndLimits) {
    using namespace std::chrono_literals;
    struct Caso {
        const char* nome;
        std::string comando;
        LimitiProcesso limiti;
        std::size_t maxUscita;
        int codice;
        bool scaduto;
        std::string uscita;
    };
    const Caso casi[] = {
        {"output and code", "echo ciao; exit 3", {}, 64, 3, false, "ciao\n"},
        {"output kept up to its bound", "yes | head -c 100000", {}, 10, 0, false, "y\ny\ny\ny\ny\n"},
        {"no input", "read x; echo \"[$x]\"", {}, 64, 0, false, "[]\n"},
        {"wall clock", "exec sleep 30", {0, 0s, 200ms}, 64, 128 + SIGKILL, true, ""},
        {"processor time", "while :; do :; done", {0, 1s, 30s}, 64, 128 + SIGXCPU, false, ""},
        {"address space", "x=$(head -c 100000000 /dev/zero | tr '\\0' a); echo ${#x}",
         {std::size_t{64} << 20, 0s, 30s}, 64, -2, false, ""},
    };
    for (const Caso& k : casi) {
        SCOPED_TRACE(k.nome);
        const auto inizio = std::chrono::steady_clock::now();
        const EsitoProcesso e = EseguiProgrammaLimitato({"/bin/sh", "-c", k.comando}, k.limiti, k.maxUscita);
        EXPECT_TRUE(e.avviato) << e.errore;
        EXPECT_EQ(e.scaduto, k.scaduto);
        if (k.codice == -2) {
            EXPECT_NE(e.codice, 0) << "the shell cannot hold 100 MB under a 64 MB limit";
        } else {
            EXPECT_EQ(e.codice, k.codice);
            EXPECT_EQ(e.uscita, k.uscita);
        }
        // Every case, including the 30 s sleep and the endless loop, must end within 20 s, which
        // shows the limits really stop the child.
        EXPECT_LT(std::chrono::steady_clock::now() - inizio, 20s);
    }
    // A bare program name is refused rather than looked up on PATH, and a missing absolute path
    // ends with code 127.
    EXPECT_FALSE(EseguiProgrammaLimitato({"sh", "-c", "true"}, {}).avviato) << "a path is required";
    EXPECT_FALSE(EseguiProgrammaLimitato({}, {}).avviato);
    EXPECT_EQ(EseguiProgrammaLimitato({"/nessuno/programma"}, {}).codice, 127);
}
