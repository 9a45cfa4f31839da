// Access files are parsed by the reader program in a child process: damaged
// files, a crashing or hanging reader give an error in a bounded time and
// never touch the host process.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "tests/support/CartellaProva.h"
#include "tests/support/HostFixture.h"
#include "foundation/Host.h"
#include "foundation/SnapshotAccess.h"
#include "platform/CartellaTemp.h"
#include "tests/support/FixtureAccess.h"

namespace sorvi::prova {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using Orologio = std::chrono::steady_clock;

// Puts the reader's settings back after each test.
class SnapshotAccessTest : public ::testing::Test {
protected:
    void TearDown() override { LettoreAccess() = prima; }
    // A stand-in for the reader: a shell script with the given body.
    void ProgrammaFinto(const std::string& corpo) {
        const std::string f = dir.Scrivi("finto.sh", "#!/bin/sh\n" + corpo + "\n");
        ::chmod(f.c_str(), 0700);
        LettoreAccess().programma = f;
    }
    // No snapshot left behind in the folder.
    void NienteLasciato() {
        for (const auto& e : fs::directory_iterator(out)) EXPECT_NE(e.path().extension(), ".sqlite") << e.path();
    }

    LettoreAccessEsterno prima = LettoreAccess();
    CartellaProva dir;
    std::string out = dir.Percorso();
};

TEST_F(SnapshotAccessTest, FlippedBytesGiveAnErrorInBoundedTimeOrASnapshot) {
    const std::string campione = test::FileAccess("DateTestDatabase.mdb");
    RICHIEDI_FILE_ACCESS(campione);
    std::ifstream in(campione, std::ios::binary);
    const std::string originale{std::istreambuf_iterator<char>(in), {}};
    const std::size_t pagina = originale.at(0x14) == 0 ? 2048 : 4096;  // Jet 3 or Jet 4

    // The catalog's definition (page 2; in this file byte 55 of it makes MDB
    // Tools crash) and the heads of the pages after it.
    std::vector<std::size_t> posizioni;
    for (std::size_t k = 48; k < 64; ++k) posizioni.push_back(2 * pagina + k);
    for (std::size_t p = 3; p < 8; ++p)
        for (std::size_t k : {0u, 8u}) posizioni.push_back(p * pagina + k);
    int rifiutati = 0, falliti = 0;
    for (std::size_t pos : posizioni) {
        SCOPED_TRACE("byte " + std::to_string(pos));
        std::string copia = originale;
        copia[pos] = static_cast<char>(~copia[pos]);
        const std::string file = dir.Scrivi("rotto.mdb", copia);
        const auto inizio = Orologio::now();
        try {
            fs::remove(CreaSnapshotAccess(file, out));
        } catch (const ErroreAccess& e) {
            ++rifiutati;
            if (std::string(e.what()) == MessaggioAperturaFallita) ++falliti;
        } catch (const std::runtime_error&) {
            ++rifiutati;
        }
        EXPECT_LT(Orologio::now() - inizio, std::chrono::seconds(60));
        for (const auto& e : fs::directory_iterator(out))
            EXPECT_EQ(e.path().filename(), "rotto.mdb") << "left behind: " << e.path();
    }
    EXPECT_GT(rifiutati, 0) << "no copy was damaged enough to be refused";
    EXPECT_GT(falliti, 0) << "no copy made the reader crash: the test shows nothing of the host's safety";
}

// The snapshot names the process it belongs to: if that is killed, a later
// one removes it from the temporary folder.
TEST_F(SnapshotAccessTest, TheSnapshotNamesItsProcess) {
    ProgrammaFinto("exit 0");
    const std::string snap = CreaSnapshotAccess(dir.Scrivi("l.mdb", "x"), out);
    EXPECT_EQ(fs::path(snap).filename().string().rfind("l.", 0), 0u) << snap;
    EXPECT_EQ(ProcessoDelTemporaneo(fs::path(snap).filename().string()), ::getpid()) << snap;
    fs::remove(snap);
}

TEST_F(SnapshotAccessTest, ACrashingReaderGivesTheMessageAlone) {
    ProgrammaFinto("kill -SEGV $$");
    try {
        CreaSnapshotAccess(dir.Scrivi("l.mdb", "x"), out);
        ADD_FAILURE() << "no error";
    } catch (const ErroreAccess& e) {
        EXPECT_STREQ(e.what(), MessaggioAperturaFallita);
    }
    NienteLasciato();
}

TEST_F(SnapshotAccessTest, AHangingReaderIsStoppedAtTheTimeLimit) {
    ProgrammaFinto("exec sleep 60");
    LettoreAccess().limiti = LimitiProcesso{0, std::chrono::seconds(0), std::chrono::milliseconds(300)};
    const auto inizio = Orologio::now();
    try {
        CreaSnapshotAccess(dir.Scrivi("l.mdb", "x"), out);
        ADD_FAILURE() << "no error";
    } catch (const ErroreAccess& e) {
        EXPECT_STREQ(e.what(), MessaggioAperturaFallita);
    }
    EXPECT_LT(Orologio::now() - inizio, std::chrono::seconds(20));
    NienteLasciato();
}

TEST_F(SnapshotAccessTest, TheReadersOwnReasonIsPassedOn) {
    // The reader's one line, by exit code: 1 an Access error, 2 a write error.
    ProgrammaFinto("echo 'Il file Access è danneggiato'; exit 1");
    try {
        CreaSnapshotAccess(dir.Scrivi("l.mdb", "x"), out);
        ADD_FAILURE() << "no error";
    } catch (const ErroreAccess& e) {
        EXPECT_STREQ(e.what(), "Il file Access è danneggiato");
    }
    ProgrammaFinto("echo 'disco pieno'; exit 2");
    try {
        CreaSnapshotAccess(dir.File("l.mdb"), out);
        ADD_FAILURE() << "no error";
    } catch (const ErroreAccess&) {
        ADD_FAILURE() << "a write error is no Access error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "disco pieno");
    }
    // Any other end, or no reader at all: the message alone.
    for (const char* programma : {"exit 3", "exit 1"}) {
        ProgrammaFinto(programma);
        try {
            CreaSnapshotAccess(dir.File("l.mdb"), out);
        } catch (const ErroreAccess& e) {
            EXPECT_STREQ(e.what(), MessaggioAperturaFallita) << programma;
        }
    }
    LettoreAccess().programma = dir.File("nessuno");
    EXPECT_THROW(CreaSnapshotAccess(dir.File("l.mdb"), out), ErroreAccess);
    NienteLasciato();
}

TEST_F(SnapshotAccessTest, TheMemoryLimitStopsTheReader) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer build runs the reader without a memory limit";
#else
    const std::string campione = test::FileAccess("DateTestDatabase.mdb");
    RICHIEDI_FILE_ACCESS(campione);
    LimitiProcesso limiti = LimitiLettoreAccess(fs::file_size(campione));
    limiti.memoria = std::size_t{8} << 20;  // not even enough to start
    LettoreAccess().limiti = limiti;
    try {
        CreaSnapshotAccess(campione, out);
        ADD_FAILURE() << "no error";
    } catch (const ErroreAccess& e) {
        EXPECT_STREQ(e.what(), MessaggioAperturaFallita);
    }
    EXPECT_TRUE(fs::is_empty(out));
#endif
}

TEST(LimitiLettoreAccess, GrowWithTheFileFromAFloor) {
    using std::chrono::seconds;
    constexpr std::size_t mega = std::size_t{1} << 20;
    struct Caso {
        std::uintmax_t byte;
        seconds cpu, durata;
        std::size_t memoria;
    };
    for (const Caso& k : {Caso{0, seconds(3), seconds(5), 512 * mega},
                          Caso{3'002'368, seconds(6), seconds(8), 512 * mega},  // a 3 MB list
                          Caso{mega * 64 + 1, seconds(68), seconds(70), 512 * mega + 8},
                          Caso{std::uintmax_t{1} << 30, seconds(1027), seconds(1029), std::size_t{8} << 30}}) {
        SCOPED_TRACE(k.byte);
        const LimitiProcesso l = LimitiLettoreAccess(k.byte);
        EXPECT_EQ(l.cpu, k.cpu);
        EXPECT_EQ(std::chrono::duration_cast<seconds>(l.durata), k.durata);
        EXPECT_EQ(l.memoria, k.memoria);
    }
}

// The reader's standard error, caught while a reader runs: what reached this
// process's own standard error.
class ErroriDelProcesso {
public:
    explicit ErroriDelProcesso(const std::string& file) : file_(file) {
        std::fflush(stderr);
        salvato_ = ::dup(STDERR_FILENO);
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ::dup2(fd, STDERR_FILENO);
        ::close(fd);
    }
    ~ErroriDelProcesso() { Ripristina(); }
    std::string Testo() {
        Ripristina();
        return CartellaProva::Leggi(file_);
    }

private:
    void Ripristina() {
        if (salvato_ < 0) return;
        std::fflush(stderr);
        ::dup2(salvato_, STDERR_FILENO);
        ::close(salvato_);
        salvato_ = -1;
    }
    std::string file_;
    int salvato_ = -1;
};

class SnapshotAccessLog : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        Collega();
    }
    void TearDown() override {
        LettoreAccess() = prima;
        HostTest::TearDown();
    }
    std::vector<std::string> Log() const {
        std::vector<std::string> r;
        for (const auto& [livello, riga] : ctl->RigheLog()) r.push_back(riga);
        return r;
    }
    LettoreAccessEsterno prima = LettoreAccess();
};

// A damaged 3 MB file on which the reader loops writing warnings for ever:
// the limits of a file that size stop it within seconds, its warnings never
// reach the host's standard error, and only their first lines the host log.
TEST_F(SnapshotAccessLog, AReaderLoopingOnADamagedFileIsStoppedAndItsWarningsBounded) {
    const std::string programma = Cartella() + "lettore.sh";
    {
        std::ofstream(programma) << "#!/bin/sh\nwhile :; do echo \"Avviso: pagina 77 non valida\"; done >&2\n";
    }
    ::chmod(programma.c_str(), 0700);
    LettoreAccess().programma = programma;
    const std::string file = Cartella() + "rotto.mdb";
    {
        std::ofstream(file, std::ios::binary) << std::string(3'000'000, '\x55');
    }

    ErroriDelProcesso errori(Cartella() + "stderr.txt");
    try {
        CreaSnapshotAccess(file, Cartella());
        ADD_FAILURE() << "no error";
    } catch (const ErroreAccess& e) {
        EXPECT_STREQ(e.what(), MessaggioAperturaFallita);
    }
    EXPECT_THAT(errori.Testo(), ::testing::Not(HasSubstr("Avviso"))) << "the reader's warnings reached the host";
    const std::string avviso = "Lettore Access per " + file + ": Avviso: pagina 77 non valida";
    const std::vector<std::string> log = Log();
    EXPECT_EQ(std::count(log.begin(), log.end(), avviso), 5);
    EXPECT_THAT(log.back(), ::testing::StartsWith("Lettore Access per " + file + " "));
    for (const auto& e : fs::directory_iterator(Cartella()))
        EXPECT_NE(e.path().extension(), ".sqlite") << "left behind: " << e.path();
}

}  // namespace
}  // namespace sorvi::prova
