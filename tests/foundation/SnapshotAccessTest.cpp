// Access files are parsed by the reader program in a child process: damaged
// files, a crashing or hanging reader give an error in a bounded time and
// never touch the host process.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/CartellaProva.h"
#include "foundation/Host.h"
#include "foundation/SnapshotAccess.h"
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
    LettoreAccess().limiti.durata = std::chrono::seconds(30);
    LettoreAccess().limiti.cpu = std::chrono::seconds(20);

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
    LettoreAccess().limiti.durata = std::chrono::milliseconds(300);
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
    LettoreAccess().limiti.memoria = std::size_t{8} << 20;  // not even enough to start
    try {
        CreaSnapshotAccess(campione, out);
        ADD_FAILURE() << "no error";
    } catch (const ErroreAccess& e) {
        EXPECT_STREQ(e.what(), MessaggioAperturaFallita);
    }
    EXPECT_TRUE(fs::is_empty(out));
#endif
}

}  // namespace
}  // namespace sorvi::prova
